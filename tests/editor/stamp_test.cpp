/*
 * Checks a stamp, a block of pixels taken from a bitmap, flipped or turned and then painted onto a
 * sheet, and the over function that blends one pixel onto another. The fixture builds a small
 * source whose pixels all differ, and grid reads a stamp back as rows, so a misplaced pixel shows
 * up in a plain comparison. The blend is held against a floating-point formula first. The paint
 * test can then use over itself to work out the pixels it expects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/stamp.h"
#include "platform/image/bitmap.h"

namespace {

using editor::Stamp;
using editor::StampTurn;

// Six pixels a to f, each with its own colour and alpha:
//   a b c
//   d e f
constexpr std::uint32_t a = 0x10A00001, b = 0x20A00002, c = 0xFFA00003;
// e has alpha 0 but still a colour of its own, so a move that blanked the colour of transparent
// pixels would fail.
constexpr std::uint32_t d = 0x40A00004, e = 0x00A00005, f = 0x80A00006;

struct StampFixture : ::testing::Test {
    platform::Bitmap source;

    void SetUp() override
    {
        source.create_blank(3, 2);
        const std::uint32_t pattern[2][3] = {{a, b, c}, {d, e, f}};
        for (int y = 0; y < 2; ++y)
            source.write_pixels(0, y, pattern[y], 3);
    }

    // The stamp's pixels, row by row.
    static std::vector<std::vector<std::uint32_t>> grid(const Stamp& stamp)
    {
        // An absent pixel reads as 0xDEAD, which equals none of the six pattern colours.
        std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(stamp.height()));
        for (int y = 0; y < stamp.height(); ++y)
            for (int x = 0; x < stamp.width(); ++x)
                rows[static_cast<std::size_t>(y)].push_back(stamp.present(x, y) ? stamp.pixel(x, y) : 0xDEAD);
        return rows;
    }
};

// The source is 3 by 2 rather than square, so a turn that failed to swap width and height is
// caught too.
TEST_F(StampFixture, FlipsAndTurnsMovePixelsWithTheirAlpha)
{
    using Grid = std::vector<std::vector<std::uint32_t>>;
    struct Case {
        const char* what;
        std::vector<StampTurn> turns;
        Grid expected;
    };
    const StampTurn h = StampTurn::FlipLeftRight, v = StampTurn::FlipTopBottom, cw = StampTurn::Clockwise,
                    ccw = StampTurn::CounterClockwise;
    // Turns apply in the order listed, and the order matters. Flip then turn: h gives c b a / f e
    // d, and the clockwise turn reads each column from the bottom up, giving f c / e b / d a.
    const Case cases[] = {
        {"none", {}, {{a, b, c}, {d, e, f}}},
        {"left-right", {h}, {{c, b, a}, {f, e, d}}},
        {"top-bottom", {v}, {{d, e, f}, {a, b, c}}},
        {"clockwise", {cw}, {{d, a}, {e, b}, {f, c}}},
        {"counter-clockwise", {ccw}, {{c, f}, {b, e}, {a, d}}},
        {"half turn", {cw, cw}, {{f, e, d}, {c, b, a}}},
        {"both flips are a half turn", {h, v}, {{f, e, d}, {c, b, a}}},
        {"flip then turn", {h, cw}, {{f, c}, {e, b}, {d, a}}},
        {"turn then flip", {cw, h}, {{a, d}, {b, e}, {c, f}}},
        {"a turn and its reverse", {cw, ccw}, {{a, b, c}, {d, e, f}}},
        {"four turns", {cw, cw, cw, cw}, {{a, b, c}, {d, e, f}}},
        {"a flip twice", {v, v}, {{a, b, c}, {d, e, f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Stamp stamp;
        stamp.take(source, 0, 0, 3, 2);
        for (const StampTurn t : k.turns)
            stamp.turn(t);
        EXPECT_EQ(grid(stamp), k.expected);
    }
}

TEST_F(StampFixture, PixelsFromBeyondTheSourceAreAbsentAndTurnWithTheRest)
{
    Stamp stamp;
    // Covers columns 1 to 3 and rows -1 to 0 of the source, so only b and c exist, in the stamp's
    // lower row.
    stamp.take(source, 1, -1, 3, 2);  // one row above the source, one column past its right edge
    const std::uint32_t none = 0xDEAD;
    EXPECT_EQ(grid(stamp), (std::vector<std::vector<std::uint32_t>>{{none, none, none}, {b, c, none}}));
    stamp.turn(StampTurn::Clockwise);
    EXPECT_EQ(grid(stamp), (std::vector<std::vector<std::uint32_t>>{{b, none}, {c, none}, {none, none}}));

    // Landing, an absent pixel leaves the sheet's own.
    platform::Bitmap sheet;
    sheet.create_blank(4, 4);
    // After the turn the stamp is 2 wide and 3 high: b lands on (1, 1) and c on (1, 2), while (2,
    // 1) and (1, 3) meet absent pixels.
    stamp.paint(sheet, 1, 1, false);
    EXPECT_EQ(sheet.pixel(1, 1), b);
    EXPECT_EQ(sheet.pixel(1, 2), c);
    EXPECT_EQ(sheet.pixel(2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(sheet.pixel(1, 3), 0xFFFFFFFFu);
}

// The over rule for straight alpha, in real numbers.
double channel(std::uint32_t p, int shift) { return ((p >> shift) & 0xFF) / 255.0; }

TEST(Over, MatchesTheReferenceFormulaWithinRounding)
{
    struct Case {
        std::uint32_t top, under;
    };
    const Case cases[] = {
        {0xFF102030, 0x80FFFFFF}, {0x00102030, 0x80FFFFFF}, {0x80FF0000, 0xFF0000FF}, {0x800000FF, 0x80FF0000},
        {0x40FFFFFF, 0x00123456}, {0x01FF00FF, 0xFF00FF00}, {0xFE336699, 0x01FFFFFF}, {0x7F808080, 0x7F404040},
        {0xC0000000, 0x40FFFFFF}, {0x00000000, 0x00000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.top << " over " << k.under);
        const std::uint32_t got = editor::over(k.top, k.under);
        const double at = channel(k.top, 24), au = channel(k.under, 24);
        // For 0x800000FF over 0x80FF0000 this gives 128 + 128 * 127 / 255 = 191.75 of 255, so the
        // result's alpha must be 192.
        const double alpha = at + au * (1 - at);
        // Half a step allows only correct rounding to the nearest value; the 1e-9 absorbs
        // floating-point error at an exact half.
        EXPECT_NEAR(channel(got, 24) * 255, alpha * 255, 0.5 + 1e-9);
        // With both pixels fully transparent the colour formula would divide by zero, so the pixel
        // underneath must come back unchanged.
        if (alpha == 0) {
            EXPECT_EQ(got, k.under);
            continue;
        }
        for (const int shift : {16, 8, 0}) {
            const double exact = (channel(k.top, shift) * at + channel(k.under, shift) * au * (1 - at)) / alpha;
            EXPECT_NEAR(channel(got, shift) * 255, exact * 255, 0.5 + 1e-9) << "channel at bit " << shift;
        }
    }
}

TEST(Over, IsExactForOpaqueAndFullyTransparentTops)
{
    // 0x00ABCDEF is invisible yet has a colour, which must survive a fully transparent top bit for
    // bit.
    for (const std::uint32_t under : {0xFF000000u, 0x00ABCDEFu, 0x7F123456u}) {
        EXPECT_EQ(editor::over(0xFF89ABCD, under), 0xFF89ABCDu);
        EXPECT_EQ(editor::over(0x0089ABCD, under), under);
    }
    // Over an opaque sheet the result stays opaque.
    EXPECT_EQ(editor::over(0x01FFFFFF, 0xFF000000) >> 24, 0xFFu);
}

TEST_F(StampFixture, PaintReplacesOrCompositesWithinTheLimitAndTheSheet)
{
    Stamp stamp;
    stamp.take(source, 0, 0, 3, 2);
    const std::uint32_t under = 0xFF0000FF;
    struct Case {
        const char* what;
        bool composite;
        editor::StampArea limit;
    };
    const Case cases[] = {
        {"replace", false, {0, 0, 4, 3}},
        {"composite", true, {0, 0, 4, 3}},
        {"composite, limited to two columns", true, {0, 0, 2, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        platform::Bitmap sheet;
        sheet.create_blank(4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                sheet.set_pixel(x, y, under);
        // At (1, 2): the stamp's lower row falls outside the sheet.
        stamp.paint(sheet, 1, 2, k.composite, k.limit);
        const std::uint32_t top_row[3] = {a, b, c};
        for (int x = 0; x < 4; ++x) {
            std::uint32_t expected = under;
            // The limit is in sheet coordinates: a width of 2 leaves only column 1 to paint. Its
            // left edge isn't tested here because each case's limit starts at 0; a case starting
            // past column 1 would need that check added.
            if (x >= 1 && x < k.limit.x + k.limit.width)
                expected = k.composite ? editor::over(top_row[x - 1], under) : top_row[x - 1];
            EXPECT_EQ(sheet.pixel(x, 2), expected) << "x " << x;
            EXPECT_EQ(sheet.pixel(x, 1), under) << "x " << x;
        }
    }
}

TEST_F(StampFixture, APaintThatChangesNothingLeavesTheSheetUnchanged)
{
    Stamp stamp;
    stamp.take(source, 0, 0, 3, 2);
    platform::Bitmap sheet;
    sheet.create_blank(3, 2);
    stamp.paint(sheet, 0, 0, false);
    // Taken after the first paint, which does change the blank sheet; the second writes identical
    // pixels and must not move the generation.
    const std::uint64_t generation = sheet.generation();
    stamp.paint(sheet, 0, 0, false);
    EXPECT_EQ(sheet.generation(), generation);
}

}  // namespace
