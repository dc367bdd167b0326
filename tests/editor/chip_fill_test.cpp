#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/chip_fill.h"
#include "editor/stamp.h"
#include "platform/image/bitmap.h"

namespace {

// Sheets of 2 x 2 pixel chips drawn as text: one letter per chip, each
// letter a solid colour; "." a transparent chip.
constexpr int chip = 2;

std::uint32_t colour_of(char c) { return c == '.' ? 0u : 0xFF000000u | static_cast<std::uint32_t>(c) * 0x010101u; }

void make_sheet(platform::Bitmap& sheet, const std::vector<std::string>& rows)
{
    const int width = static_cast<int>(rows.front().size()) * chip;
    const int height = static_cast<int>(rows.size()) * chip;
    sheet.create_filled(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel =
                colour_of(rows[static_cast<std::size_t>(y / chip)][static_cast<std::size_t>(x / chip)]);
            sheet.write_pixels(x, y, &pixel, 1);
        }
}

void put(platform::Bitmap& sheet, int x, int y, std::uint32_t pixel) { sheet.write_pixels(x, y, &pixel, 1); }

// The mask drawn as the sheet is: "#" for a chip in it.
std::vector<std::string> picture(const editor::ChipMask& mask)
{
    std::vector<std::string> rows;
    for (int r = 0; r < mask.rows; ++r) {
        rows.emplace_back();
        for (int c = 0; c < mask.columns; ++c)
            rows.back() += mask.contains(c, r) ? '#' : '-';
    }
    return rows;
}

struct AreaCase {
    const char* name;
    std::vector<std::string> sheet;
    int col, row;
    std::vector<std::string> area;
};

TEST(EqualChipArea, ReachesTheFourNeighboursOfEqualChipsOnly)
{
    const std::vector<AreaCase> cases = {
        {"one colour everywhere", {"aaaa", "aaaa", "aaaa"}, 2, 1, {"####", "####", "####"}},
        {"walled in", {"aaba", "aaba", "bbba"}, 0, 0, {"##--", "##--", "----"}},
        {"around a corner, the far side too", {"abaa", "abab", "aaab"}, 0, 0, {"#-##", "#-#-", "###-"}},
        {"corners touching do not connect", {"ab", "ba"}, 0, 0, {"#-", "--"}},
        {"a lone chip", {"aaa", "aba", "aaa"}, 1, 1, {"---", "-#-", "---"}},
        {"the ring around it", {"aaa", "aba", "aaa"}, 0, 2, {"###", "#-#", "###"}},
        {"transparent chips are chips like others", {"..a", ".aa", "a.."}, 0, 0, {"##-", "#--", "---"}},
        {"outside the sheet", {"aa", "aa"}, 2, 0, {"--", "--"}},
        {"left of the sheet", {"aa", "aa"}, -1, 0, {"--", "--"}},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Bitmap sheet;
        make_sheet(sheet, c.sheet);
        const editor::ChipMask mask = editor::equal_chip_area(sheet, chip, c.col, c.row);
        EXPECT_EQ(picture(mask), c.area);
        std::size_t count = 0;
        for (const std::string& row : c.area)
            count += static_cast<std::size_t>(std::count(row.begin(), row.end(), '#'));
        EXPECT_EQ(mask.count, count);
    }
}

TEST(EqualChipArea, ComparesEveryPixelAlphaIncluded)
{
    // Four chips of one colour; in each case the chip at (1, 0) differs in
    // one pixel, which cuts it off.
    struct PixelCase {
        const char* name;
        int x, y;
        std::uint32_t pixel;
    };
    const std::vector<PixelCase> cases = {
        {"one pixel's colour", 3, 1, 0xFF616162u},
        {"one pixel's alpha alone", 2, 0, 0xFE616161u},
        {"the colour under a transparent pixel", 2, 1, 0x00616161u},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Bitmap sheet;
        make_sheet(sheet, {"aa", "aa"});
        put(sheet, c.x, c.y, c.pixel);
        EXPECT_EQ(picture(editor::equal_chip_area(sheet, chip, 0, 0)), (std::vector<std::string>{"#-", "##"}));
    }

    // Chips with a pattern inside are equal when the patterns are.
    platform::Bitmap sheet;
    make_sheet(sheet, {"aaa"});
    for (int c = 0; c < 3; ++c)
        put(sheet, c * chip + 1, 1, 0xFF102030u);
    put(sheet, 2 * chip, 0, 0xFF102030u);
    EXPECT_EQ(picture(editor::equal_chip_area(sheet, chip, 0, 0)), (std::vector<std::string>{"##-"}));
}

TEST(EqualChipArea, PartialChipsAtTheEdgesCompareWhereBothHavePixels)
{
    // 5 x 3 pixels: the last column and the last row of chips are cut.
    platform::Bitmap sheet;
    sheet.create_filled(5, 3, 0xFFFFFFFFu);
    EXPECT_EQ(picture(editor::equal_chip_area(sheet, chip, 0, 0)), (std::vector<std::string>{"###", "###"}));
    EXPECT_EQ(picture(editor::equal_chip_area(sheet, chip, 2, 1)), (std::vector<std::string>{"###", "###"}));
    // A differing pixel in the cut part's pixels counts.
    put(sheet, 4, 2, 0xFF000000u);
    EXPECT_EQ(picture(editor::equal_chip_area(sheet, chip, 0, 0)), (std::vector<std::string>{"###", "##-"}));
}

TEST(ChipRectangle, CoversTheCornersInAnyOrderAsFarAsTheSheetGoes)
{
    platform::Bitmap sheet;
    make_sheet(sheet, {"abcd", "efgh", "ijkl"});
    EXPECT_EQ(picture(editor::chip_rectangle(sheet, chip, 2, 2, 1, 0)),
              (std::vector<std::string>{"-##-", "-##-", "-##-"}));
    EXPECT_EQ(picture(editor::chip_rectangle(sheet, chip, 3, 1, 9, 9)),
              (std::vector<std::string>{"----", "---#", "---#"}));
    EXPECT_EQ(editor::chip_rectangle(sheet, chip, 5, 0, 9, 2).count, 0u);
}

// A 2 x 2 chip stamp with one colour per chip: "p" "q" over "r" "s".
editor::Stamp pattern_stamp()
{
    platform::Bitmap source;
    make_sheet(source, {"pq", "rs"});
    editor::Stamp stamp;
    stamp.take(source, 0, 0, 2 * chip, 2 * chip);
    return stamp;
}

// The sheet read back as letters, one per chip, from each chip's top-left pixel.
std::vector<std::string> letters(const platform::Bitmap& sheet)
{
    std::vector<std::string> rows;
    for (int y = 0; y < sheet.height(); y += chip) {
        rows.emplace_back();
        for (int x = 0; x < sheet.width(); x += chip) {
            const std::uint32_t pixel = sheet.pixel(x, y);
            rows.back() += pixel == 0 ? '.' : static_cast<char>(pixel & 0xFF);
        }
    }
    return rows;
}

TEST(TileStamp, RepeatsTheStampFromTheOriginChipInEveryDirection)
{
    platform::Bitmap sheet;
    make_sheet(sheet, {"aaaaa", "aaaba", "aaaaa"});
    const editor::ChipMask area = editor::equal_chip_area(sheet, chip, 2, 1);
    editor::tile_stamp(sheet, area, editor::StampTiles(pattern_stamp(), chip, 2, 1, false));
    // The stamp's top-left chip lands at (2, 1); the chips left and above
    // of it take the stamp's other chips, so the pattern runs on seamlessly.
    EXPECT_EQ(letters(sheet), (std::vector<std::string>{"rsrsr", "pqpbp", "rsrsr"}));
}

TEST(TileStamp, DrawnOverTheSheetOrReplacingIt)
{
    // A stamp with a transparent chip, and a translucent one.
    platform::Bitmap source;
    make_sheet(source, {"p."});
    put(source, 2, 0, 0x80FF0000u);
    editor::Stamp stamp;
    stamp.take(source, 0, 0, 2 * chip, chip);
    for (const bool composite : {false, true}) {
        SCOPED_TRACE(composite ? "over" : "replacing");
        platform::Bitmap sheet;
        sheet.create_filled(4 * chip, chip, 0xFF0000FFu);
        editor::tile_stamp(sheet, editor::chip_rectangle(sheet, chip, 0, 0, 3, 0),
                           editor::StampTiles(stamp, chip, 0, 0, composite));
        const std::uint32_t translucent = composite ? editor::over(0x80FF0000u, 0xFF0000FFu) : 0x80FF0000u;
        const std::uint32_t transparent = composite ? 0xFF0000FFu : 0u;
        // Chip by chip: p, then the stamp's second chip, and the same again.
        for (const int x : {0, 2 * chip}) {
            EXPECT_EQ(sheet.pixel(x, 0), colour_of('p'));
            EXPECT_EQ(sheet.pixel(x + chip, 0), translucent);
            EXPECT_EQ(sheet.pixel(x + chip + 1, 0), transparent);
        }
    }
}

TEST(TileStamp, KeepsTheSheetWhereTheStampHasNoPixels)
{
    // Taken across the source's right edge: its second chip is absent.
    platform::Bitmap source;
    make_sheet(source, {"p"});
    editor::Stamp stamp;
    stamp.take(source, 0, 0, 2 * chip, chip);
    platform::Bitmap sheet;
    make_sheet(sheet, {"aaaa"});
    editor::tile_stamp(sheet, editor::chip_rectangle(sheet, chip, 0, 0, 3, 0),
                       editor::StampTiles(stamp, chip, 0, 0, false));
    EXPECT_EQ(letters(sheet), (std::vector<std::string>{"papa"}));
}

}  // namespace
