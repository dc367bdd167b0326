/*
 * Checks how images are packed into a sheet of cells, by drawing the layout as text and comparing
 * it with the expected picture. A wrong place, a wrong sheet size and an overlap thus show up in
 * one comparison. The rounding from pixels to cells is tested on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/packing.h"

namespace {

// The layout drawn as text: each cell the letter of the image on it, in the
// order given ("a" the first), "." where none is.
std::vector<std::string> picture(const std::vector<editor::CellSize>& sizes, const editor::PackLayout& layout)
{
    std::vector<std::string> rows(static_cast<std::size_t>(layout.rows),
                                  std::string(static_cast<std::size_t>(layout.columns), '.'));
    for (std::size_t i = 0; i < layout.places.size(); ++i)
        for (int r = 0; r < sizes[i].down; ++r)
            for (int c = 0; c < sizes[i].across; ++c) {
                char& cell = rows[static_cast<std::size_t>(layout.places[i].row + r)]
                                 [static_cast<std::size_t>(layout.places[i].col + c)];
                // This does not stop the drawing: the later image's letter replaces the earlier
                // one, and the picture still gets compared.
                EXPECT_EQ(cell, '.') << "two images on one cell";
                cell = static_cast<char>('a' + i);
            }
    return rows;
}

struct PackCase {
    const char* name;
    std::vector<editor::CellSize> sizes;
    std::vector<std::string> sheet;
};

// In the case "ab.", "ccd" the two-wide image finds one cell left on the first row and moves down.
// The image after it follows at column 2 of the second row, and the hole above stays empty.
TEST(PackCells, LaysTheImagesOutInOrderOnANearSquareGrid)
{
    const editor::CellSize one{1, 1};
    const std::vector<PackCase> cases = {
        {"one chip", {one}, {"a"}},
        {"twelve chips: four across, three down", std::vector<editor::CellSize>(12, one), {"abcd", "efgh", "ijkl"}},
        {"five chips: the last row part empty", std::vector<editor::CellSize>(5, one), {"abc", "de."}},
        {"a larger image takes the cells it covers", {one, {2, 2}, one, one}, {"abb", "cbb", "d.."}},
        {"one that does not fit on the row goes to the next, later ones after it",
         {one, one, {2, 1}, one},
         {"ab.", "ccd"}},
        {"a wide image makes the sheet as wide", {{4, 1}, one}, {"aaaa", "b..."}},
        {"a tall image", {{1, 3}, one, one}, {"abc", "a..", "a.."}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        const editor::PackLayout layout = editor::pack_cells(c.sizes);
        // Has to hold before drawing, because picture() looks up the size of an image by the index
        // of its place.
        ASSERT_EQ(layout.places.size(), c.sizes.size());
        EXPECT_EQ(picture(c.sizes, layout), c.sheet);
    }
    EXPECT_EQ(editor::pack_cells({}).places.size(), 0u);
}

TEST(PackCells, CellsCoveredCountAPartOfAChipWhole)
{
    // Sizes round up to whole cells: 33 pixels take 2 cells of 32, and 100 pixels take 4, since
    // three cells hold only 96.
    EXPECT_EQ(editor::cells_covered(32, 32, 32).across, 1);
    EXPECT_EQ(editor::cells_covered(33, 32, 32).across, 2);
    EXPECT_EQ(editor::cells_covered(1, 100, 32).down, 4);
    EXPECT_EQ(editor::cells_covered(16, 16, 32).across, 1);
}

}  // namespace
