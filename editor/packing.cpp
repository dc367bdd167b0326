/*
 * Finds a near-square grid for a list of images by trial. pack_cells derives a starting number of
 * columns from the total cells, then has pack_in_columns place the whole list afresh for each
 * wider grid until the rows no longer exceed the columns. The trials share no state.
 */
#include "editor/packing.h"

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

// The layout with a given number of columns (at least the widest image's).
PackLayout pack_in_columns(const std::vector<CellSize>& sizes, std::int32_t columns)
{
    PackLayout layout;
    layout.columns = columns;
    std::vector<std::uint8_t> taken;  // rows of columns cells, grown as needed
    // Growing the vector moves its cells, so the reference returned holds only until the next
    // call.
    const auto cell = [&](std::int64_t col, std::int64_t row) -> std::uint8_t& {
        const std::size_t at =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(col);
        if (at >= taken.size())
            taken.resize((at / static_cast<std::size_t>(columns) + 1) * static_cast<std::size_t>(columns), 0);
        return taken[at];
    };
    std::int64_t from = 0;  // row-major index of the last image's place
    for (const CellSize& size : sizes) {
        // Ends only because columns is at least size.across: past the last taken row, column 0
        // always fits.
        for (std::int64_t at = from;; ++at) {
            const std::int64_t col = at % columns;
            const std::int64_t row = at / columns;
            if (col + size.across > columns)
                continue;
            bool free = true;
            for (std::int64_t r = row; free && r < row + size.down; ++r)
                for (std::int64_t c = col; free && c < col + size.across; ++c)
                    free = cell(c, r) == 0;
            if (!free)
                continue;
            for (std::int64_t r = row; r < row + size.down; ++r)
                for (std::int64_t c = col; c < col + size.across; ++c)
                    cell(c, r) = 1;
            layout.places.push_back({static_cast<std::int32_t>(col), static_cast<std::int32_t>(row)});
            layout.rows = std::max(layout.rows, static_cast<std::int32_t>(row + size.down));
            from = at;
            break;
        }
    }
    return layout;
}

}  // namespace

CellSize cells_covered(std::int32_t width, std::int32_t height, std::int32_t chip)
{
    // Rounds up: with chips of 32 pixels, 33 pixels give 64 / 32 = 2 cells. A side of 0 still
    // takes one cell.
    const auto cover = [chip](std::int32_t pixels) { return std::max<std::int32_t>(1, (pixels + chip - 1) / chip); };
    return {cover(width), cover(height)};
}

PackLayout pack_cells(const std::vector<CellSize>& sizes)
{
    if (sizes.empty())
        return {};
    std::int64_t cells = 0;
    std::int32_t widest = 1;
    for (const CellSize& size : sizes) {
        cells += std::int64_t{size.across} * size.down;
        widest = std::max(widest, size.across);
    }
    auto columns = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(cells))));
    columns = std::max(columns, widest);
    // Sizes 2x2, 1x1 and 1x1 need 6 cells, so 3 columns are tried first; the places are (0,0),
    // (2,0) and (2,1), and 2 rows end the search.
    for (;; ++columns) {
        PackLayout layout = pack_in_columns(sizes, columns);
        if (layout.rows <= layout.columns)
            return layout;
    }
}

}  // namespace editor
