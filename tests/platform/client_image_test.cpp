/*
 * Draws into an off-screen window image and reads single pixels back to pin down exactly which
 * ones an operation changes. Boxes, lines and inverted frames come first, then clipping, bitmap
 * copies, text compared with QPainter's own output, and translucent pixels blended over a
 * checkerboard. The last tests repeat a copy after something was drawn over it or its bitmap
 * changed, and expect the window to show the bitmap's present contents. The fixtures give each
 * test a new image, but within a test later checks often build on what was drawn before.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "platform/image/bitmap.h"
#include "platform/runtime_error.h"
#include "platform/window/client_image.h"
#include "platform/window/fonts.h"
#include "platform/window/palette.h"

namespace {

// Colours read from the image are 0xRRGGBB with a zero top byte, unlike the 0xAARRGGBB pixels of a
// bitmap, so these carry no alpha.
constexpr std::uint32_t silver = 0xC0C0C0;
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;

// The main window's image: 798 x 454, silver.
struct ClientImageFixture : ::testing::Test {
    // The last argument is the palette index of the starting colour, the same 14 that fill_box
    // takes for silver.
    platform::ClientImage image{798, 454, 14};
};

TEST_F(ClientImageFixture, TheImageStartsSilverAndBoxesAndLinesIncludeBothEnds)
{
    EXPECT_EQ(image.pixel(0, 0), silver);
    EXPECT_EQ(image.pixel(797, 453), silver);
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
    };
    // Three ways to name opposite corners of one box, x 10 to 13 and y 20 to 22. Each must paint
    // the same 4 x 3 pixels.
    const Case orders[] = {
        {"top-left first", 10, 20, 13, 22},
        {"bottom-right first", 13, 22, 10, 20},
        {"top-right first", 13, 20, 10, 22},
    };
    for (const Case& c : orders) {
        SCOPED_TRACE(c.what);
        // Back to silver first, or white left by the previous order would hide a box that was not
        // drawn.
        image.fill_box(0, 0, 30, 30, 14);
        image.fill_box(c.x1, c.y1, c.x2, c.y2, 15);
        EXPECT_EQ(image.pixel(10, 20), white);
        EXPECT_EQ(image.pixel(13, 22), white);
        EXPECT_EQ(image.pixel(9, 20), silver);
        EXPECT_EQ(image.pixel(14, 22), silver);
        EXPECT_EQ(image.pixel(13, 23), silver);
        EXPECT_EQ(image.pixel(10, 19), silver);
    }

    image.line(40, 5, 40, 9, 0);    // vertical, both ends
    image.line(50, 5, 46, 5, 2);    // horizontal, right to left
    image.line(60, 10, 63, 13, 4);  // diagonal
    EXPECT_EQ(image.pixel(40, 5), black);
    EXPECT_EQ(image.pixel(40, 9), black);
    EXPECT_EQ(image.pixel(40, 10), silver);
    EXPECT_EQ(image.pixel(46, 5), 0x000080u);
    EXPECT_EQ(image.pixel(50, 5), 0x000080u);
    EXPECT_EQ(image.pixel(45, 5), silver);
    // Both coordinates grow by one a step, so the line covers four pixels from (60, 10) to (63,
    // 13), and (64, 14) is the first one past its end.
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(image.pixel(60 + i, 10 + i), 0x800000u) << i;
    EXPECT_EQ(image.pixel(64, 14), silver);
    // Palette indices run from 0 to 15, so 16 is the first to be refused.
    EXPECT_THROW(image.fill_box(0, 0, 1, 1, 16), platform::RuntimeError);
}

TEST_F(ClientImageFixture, EachPaletteIndexDrawsItsOwnColour)
{
    std::set<std::uint32_t> colours;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Equal corners still paint one pixel, because a box includes both ends.
        image.fill_box(100, 100, 100, 100, i);
        EXPECT_EQ(image.pixel(100, 100), platform::palette_colour(i));
        // The line starts a row below the box, so (100, 100), collected afterwards, still holds
        // the colour the box gave it.
        image.line(100, 101, 101, 102, i);
        EXPECT_EQ(image.pixel(101, 102), platform::palette_colour(i));
        colours.insert(image.pixel(100, 100));
    }
    // A set drops duplicates, so 16 entries mean that no two indices share a colour.
    EXPECT_EQ(colours.size(), 16u);
    for (const int index : {-1, 16}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(platform::palette_colour(index), platform::RuntimeError);
        EXPECT_THROW(image.line(0, 0, 5, 5, index), platform::RuntimeError);
    }
}

TEST_F(ClientImageFixture, TheXorFrameDrawnTwiceRestoresTheImage)
{
    // Leaves white at x 100 to 119 and black at x 120 to 140 on silver, so that frames can cross
    // from one colour to another.
    image.fill_box(100, 100, 140, 140, 15);
    image.fill_box(120, 100, 140, 140, 0);
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
    };
    // In the thin frames the sides fall on each other. A pixel inverted once for each side could
    // end up with its old colour again, so the frame must invert each of its pixels once.
    const Case cases[] = {
        {"box", 110, 105, 130, 125},
        {"reversed corners", 130, 125, 110, 105},
        {"one pixel wide", 115, 105, 115, 125},
        {"one pixel high", 105, 110, 135, 110},
        {"one pixel", 121, 121, 121, 121},
        {"two by two", 119, 119, 120, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int left = static_cast<int>(std::min(c.x1, c.x2));
        const int top = static_cast<int>(std::min(c.y1, c.y2));
        // Taken before the first frame, because the corner may be white or black: at (110, 105) it
        // is white, at (121, 121) black.
        const std::uint32_t before = image.pixel(left, top);
        image.xor_frame(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(image.pixel(left, top), before ^ 0xFFFFFFu);
        image.xor_frame(c.x1, c.y1, c.x2, c.y2);
        // The scan reaches two pixels beyond the filled area on each side, so that stray changes
        // around it are noticed too.
        for (int y = 98; y <= 142; ++y)
            for (int x = 98; x <= 142; ++x) {
                const std::uint32_t expected = (x < 100 || y < 100 || x > 140 || y > 140) ? silver
                                               : x >= 120                                 ? black
                                                                                          : white;
                // Stops at the first wrong pixel; a bad frame could otherwise report up to 45 * 45
                // = 2025 of them.
                ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
            }
    }
    // The interior stays untouched.
    image.xor_frame(100, 100, 110, 110);
    // White under the frame turns black, 0xFFFFFF ^ 0xFFFFFF = 0, while (105, 105) inside it keeps
    // its white.
    EXPECT_EQ(image.pixel(100, 100), black);
    EXPECT_EQ(image.pixel(110, 105), black);
    EXPECT_EQ(image.pixel(105, 105), white);
}

TEST_F(ClientImageFixture, PixelsOutsideTheImageAreClipped)
{
    // 0xC0C0C0 ^ 0xFFFFFF = 0x3F3F3F, the colour a frame leaves on untouched silver.
    constexpr std::uint32_t inverted_silver = silver ^ 0xFFFFFFu;
    image.fill_box(-20, -20, 2, 2, 0);
    EXPECT_EQ(image.pixel(0, 0), black);
    EXPECT_EQ(image.pixel(2, 2), black);
    EXPECT_EQ(image.pixel(3, 0), silver);
    image.line(-5, 10, 5, 10, 15);
    EXPECT_EQ(image.pixel(0, 10), white);
    EXPECT_EQ(image.pixel(5, 10), white);
    EXPECT_EQ(image.pixel(6, 10), silver);
    // Clipping must keep the line's course. It follows y = x + 20 and so enters the image at (0,
    // 20); moving its start to (0, 10) instead would change the slope and miss that pixel.
    image.line(-10, 10, 5, 25, 15);
    EXPECT_EQ(image.pixel(0, 20), white);
    EXPECT_EQ(image.pixel(5, 25), white);
    image.xor_frame(-5, 30, 3, 38);  // its left side lies outside
    EXPECT_EQ(image.pixel(0, 30), inverted_silver);
    EXPECT_EQ(image.pixel(3, 34), inverted_silver);
    EXPECT_EQ(image.pixel(0, 38), inverted_silver);
    // The left side at x = -5 is dropped, not moved to the image's edge, so this pixel between the
    // top and bottom sides stays silver.
    EXPECT_EQ(image.pixel(0, 34), silver);
    image.fill_box(790, 450, 900, 900, 0);
    image.xor_frame(795, 451, 1000, 1000);  // its right and bottom sides lie outside
    // On the black box the visible top and left sides turn white. The last pixel, (797, 453),
    // stays black because the other two sides lie at 1000 and are not pulled in to the edge.
    EXPECT_EQ(image.pixel(797, 451), white);
    EXPECT_EQ(image.pixel(795, 453), white);
    EXPECT_EQ(image.pixel(796, 452), black);
    EXPECT_EQ(image.pixel(797, 453), black);
    // A box wholly outside the image is no error: the call just has to return.
    image.fill_box(-50, -50, -40, -40, 15);
    // Drawing may leave the image, but a bitmap that was never created is refused, and so is
    // reading column 798, the first one past the right edge.
    EXPECT_THROW(image.copy_bitmap(platform::Bitmap{}, 0, 0, 4, 4, 0, 0), platform::RuntimeError);
    EXPECT_THROW(image.pixel(798, 0), platform::RuntimeError);
}

TEST_F(ClientImageFixture, ABitmapCopyShowsBlackBeyondTheBitmapsEdges)
{
    platform::Bitmap bitmap;
    bitmap.create_blank(4, 3);
    bitmap.set_pixel(0, 0, 0xFF123456u);
    bitmap.set_pixel(3, 2, 0xFF654321u);
    // White underneath shows that the black comes from the copy: skipping the area beyond the
    // bitmap would leave white there.
    image.fill_box(0, 0, 40, 40, 15);
    // From (-1, -1), 6 x 5: one column and row of black before, one after.
    image.copy_bitmap(bitmap, -1, -1, 6, 5, 10, 10);
    // Window (x, y) shows bitmap (x - 11, y - 11). So (10, 10) is (-1, -1), (11, 11) is the
    // bitmap's first pixel, (14, 13) its last, (3, 2), and column 15 and row 14 lie just past it.
    EXPECT_EQ(image.pixel(10, 10), black);
    EXPECT_EQ(image.pixel(10, 12), black);
    EXPECT_EQ(image.pixel(12, 10), black);
    EXPECT_EQ(image.pixel(11, 11), 0x123456u);
    EXPECT_EQ(image.pixel(12, 12), white);
    EXPECT_EQ(image.pixel(14, 13), 0x654321u);
    EXPECT_EQ(image.pixel(15, 13), black);
    EXPECT_EQ(image.pixel(14, 14), black);
    EXPECT_EQ(image.pixel(16, 14), white);  // outside the 6 x 5 rectangle
    EXPECT_EQ(image.pixel(15, 15), white);
    // Entirely beyond the bitmap: black, never what was there before.
    image.copy_bitmap(bitmap, 100, 0, 3, 3, 20, 20);
    EXPECT_EQ(image.pixel(20, 20), black);
    EXPECT_EQ(image.pixel(22, 22), black);
    // Clipped at the window's edge, with the source offset kept.
    image.copy_bitmap(bitmap, 0, 0, 4, 3, -3, -2);
    // Three columns and two rows fall off the top left, so window (0, 0) shows bitmap (0 + 3, 0 +
    // 2).
    EXPECT_EQ(image.pixel(0, 0), 0x654321u);
}

TEST_F(ClientImageFixture, TwoDigitsFitTheirRulerCell)
{
    const char* labels[] = {"88", "00", "-9", "47"};
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        image.fill_box(0, 0, 60, 60, 15);
        image.fill_box(20, 20, 32, 36, 15);  // the 13 x 17 cell at (20, 20)
        image.text(20, 20, label, 0);
        int dark_inside = 0;
        for (int y = 0; y <= 60; ++y)
            for (int x = 0; x <= 60; ++x) {
                // With both ends included, 13 columns from 20 end at 32 and 17 rows end at 36.
                const bool inside = x >= 20 && x <= 32 && y >= 20 && y <= 36;
                // Black on white lets the lowest byte tell ink from background. Paler pixels at
                // the edges of a stroke do not count as dark, though outside the cell even those
                // fail the test.
                const bool dark = (image.pixel(x, y) & 0xFF) < 0x80;
                if (inside)
                    dark_inside += dark;
                else
                    ASSERT_EQ(image.pixel(x, y), white) << x << "," << y;
            }
        // Without this, a text that drew nothing would pass.
        EXPECT_GT(dark_inside, 10);
    }
}

// Texts come out exactly as the painter draws them in the window's font, the
// first time and every time after, in any colour, anywhere, clipped or not.
TEST_F(ClientImageFixture, TextIsExactlyWhatThePainterDraws)
{
    // A background of several colours, so that any pixel painted or left out shows.
    for (int i = 0; i < 16; ++i)
        image.fill_box(static_cast<float>(i * 50), 0, static_cast<float>(i * 50 + 49), 453, i);
    const QFont font = platform::fixed_font();
    // The painter places text by its baseline and image.text by its top, so the painter's y is
    // moved down by the ascent.
    const int ascent = QFontMetrics(font).ascent();
    std::vector<std::string> labels{"-9", "-1", "7", "0123456789"};
    for (int n = 0; n < 100; ++n)
        labels.push_back((n < 10 ? " " : "") + std::to_string(n));
    struct Place {
        int x, y;
    };
    // The last two places hang over the top left and bottom right corners, where the text is cut
    // off.
    const Place places[] = {{20, 20}, {177, 300}, {-4, -6}, {790, 446}};
    int drawn = 0;
    for (const Place& at : places)
        for (const std::string& label : labels) {
            // The count runs on from place to place. There are 104 labels and 104 % 16 = 8, so a
            // label comes back in a colour 8 indices away from the one it had at the previous
            // place.
            const int colour = drawn++ % 16;
            SCOPED_TRACE(label + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
            image.settle();
            // Taken before the label is drawn, so both versions start on the same background,
            // earlier labels included. The copy is deep, so painting on it leaves the window's
            // image alone.
            QImage expected = image.image().copy();
            {
                // The block ends the painter before the pixels it drew are read.
                QPainter painter(&expected);
                painter.setFont(font);
                painter.setPen(QColor::fromRgb(0xFF000000u | platform::palette_colour(colour)));
                painter.drawText(QPoint(at.x, at.y + ascent), QString::fromStdString(label));
            }
            image.text(static_cast<float>(at.x), static_cast<float>(at.y), label, colour);
            // Covers 20 pixels before the text's corner and, after it, 119 across and 39 down. It
            // is cut to the image because reading a pixel outside throws.
            const QRect around = QRect(at.x - 20, at.y - 20, 140, 60).intersected(expected.rect());
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x = around.left(); x <= around.right(); ++x)
                    ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y) & 0xFFFFFFu) << x << "," << y;
        }
}

// What a view shows of a pixel that is not opaque: blended by its alpha over
// 8-pixel squares, white where the sheet's square column and row are both
// even or both odd, light grey elsewhere.
std::uint32_t over_checkerboard(std::uint32_t argb, int sheet_x, int sheet_y)
{
    const std::uint32_t a = argb >> 24;
    // Squares are counted in sheet pixels: (8, 0) gives 1 + 0, odd, so grey, and (8, 8) gives 1 +
    // 1, even, so white. Callers pass coordinates inside the sheet, so the divisions never see a
    // negative number.
    const std::uint32_t back = (sheet_x / 8 + sheet_y / 8) % 2 == 0 ? 0xFFFFFF : 0xCCCCCC;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (argb >> shift) & 0xFF, b = (back >> shift) & 0xFF;
        // Adding 127 rounds to the nearest value. Black at alpha 128 over grey 204 gives 204 * 127
        // = 25908, and 25908 / 255 = 101.6 becomes 102.
        out |= ((c * a + b * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Holds a small sheet of mixed alphas and works out from its pixels what the window has to show,
// so that copies are checked against a separate calculation.
class TransparentCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every alpha from 0 to 255 along the rows, with colours that differ.
        sheet.create_blank(width, height);
        // Pixel (1, 2) gets alpha 7 + 122 = 129 and colour 7 * 0x010305 = 0x071523. Pixel (73, 0)
        // gets 511 % 256 = 255, so opaque pixels occur as well.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sheet.row(y)[x] = static_cast<std::uint32_t>((x * 7 + y * 61) % 256) << 24 |
                                  (0x010305u * static_cast<std::uint32_t>(x + 3 * y) & 0xFFFFFF);
    }
    // The w x h rectangle at sheet (sx, sy) copied to (dx, dy), pixel by pixel.
    void expect_shown(int sx, int sy, int w, int h, int dx, int dy)
    {
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int fx = sx + x, fy = sy + y;
                std::uint32_t want = 0;  // black beyond the sheet
                if (fx >= 0 && fy >= 0 && fx < width && fy < height) {
                    const std::uint32_t px = sheet.pixel(fx, fy);
                    want = px >> 24 == 0xFF ? px & 0xFFFFFF : over_checkerboard(px, fx, fy);
                }
                // Prints the first three mismatches and just counts the rest; one wrong blend
                // could otherwise report thousands of pixels.
                if (image.pixel(dx + x, dy + y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "sheet " << fx << ", " << fy << ": " << std::hex << image.pixel(dx + x, dy + y)
                                  << " != " << want;
            }
    }

    static constexpr int width = 90, height = 50;
    platform::ClientImage image{798, 454, 14};
    platform::Bitmap sheet;
};

TEST_F(TransparentCopy, PixelsBelowFullAlphaShowOverACheckerboardThatMovesWithTheSheet)
{
    struct Case {
        int sx, sy, w, h, dx, dy;
    };
    // The offset (5, 3) would expose squares fixed to the window instead of the sheet. The third
    // rectangle runs past the 90 x 50 sheet on all four sides, so it also checks the black around
    // it.
    for (const Case c : {Case{0, 0, 90, 50, 8, 8}, Case{5, 3, 60, 40, 100, 20}, Case{-4, -6, 120, 70, 300, 100},
                         Case{41, 17, 10, 10, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.sx << ", " << c.sy);
        image.copy_bitmap(sheet, static_cast<float>(c.sx), static_cast<float>(c.sy), static_cast<float>(c.w),
                          static_cast<float>(c.h), static_cast<float>(c.dx), static_cast<float>(c.dy));
        expect_shown(c.sx, c.sy, c.w, c.h, c.dx, c.dy);
    }
    // Fully transparent white on white and on grey: the squares themselves.
    sheet.row(0)[0] = 0x00FFFFFFu;
    sheet.row(0)[8] = 0x00FFFFFFu;
    image.copy_bitmap(sheet, 0, 0, 16, 1, 8, 8);
    // At alpha 0 only the square behind shows. The copy starts at window column 8, so sheet column
    // 8, the first of the second square, appears at column 16.
    EXPECT_EQ(image.pixel(8, 8), 0xFFFFFFu);
    EXPECT_EQ(image.pixel(16, 8), 0xCCCCCCu);
}

TEST_F(TransparentCopy, RepeatedCopiesPutTheBlendedPixelsBack)
{
    image.copy_bitmap(sheet, 0, 0, 90, 50, 8, 8);
    image.xor_frame(20, 20, 60, 40);
    image.fill_box(30, 30, 50, 35, 5);
    // Same arguments and an unchanged sheet: a copy skipped as already done would leave the frame
    // and the box standing.
    image.copy_bitmap(sheet, 0, 0, 90, 50, 8, 8);
    expect_shown(0, 0, 90, 50, 8, 8);
}

}  // namespace

namespace {

// A copy repeated after its bitmap changed puts back what changed, wherever
// the changes were, at any scale, over frames drawn on it since; a change
// the bitmap cannot place (its rows written directly) puts back all of it.
TEST_F(ClientImageFixture, ARepeatedCopyShowsEveryChangeOfItsBitmap)
{
    for (const platform::CopyScale scale : {platform::CopyScale{}, platform::CopyScale{2, 1, 0},
                                            platform::CopyScale{1, 2, 0}, platform::CopyScale{3, 1, 32}}) {
        SCOPED_TRACE(testing::Message() << scale.times << "/" << scale.parts << " grid " << scale.grid);
        platform::Bitmap sheet;
        sheet.create_filled(256, 256, 0xFF336699u);
        // Where sheet pixel (sx, sy) shows (the even ones, at 1/2).
        const auto shown = [&](int sx, int sy) {
            // Multiplies before dividing, so at 1/2 sheet pixel 6 shows at 8 + 3 = 11 and at 2/1
            // at 8 + 12 = 20.
            return image.pixel(8 + sx * scale.times / scale.parts, 8 + sy * scale.times / scale.parts);
        };
        // The arguments stay the same, so every call after the first in a round repeats the same
        // copy.
        const auto copy = [&] { image.copy_bitmap(sheet, 0, 0, 352, 352, 8, 8, scale); };
        copy();
        // On this fill a frame pixel reads 0x336699 ^ 0xFFFFFF = 0xCC9966, so one left behind
        // cannot pass for the sheet.
        image.xor_frame(20, 20, 60, 60);
        const std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
        sheet.set_pixel(6, 6, red);
        const std::uint32_t row[] = {green, green};
        sheet.write_pixels(100, 88, row, 2);
        copy();
        EXPECT_EQ(shown(6, 6), red & 0xFFFFFFu);
        EXPECT_EQ(shown(100, 88), green & 0xFFFFFFu);
        // Two pixels were written, at columns 100 and 101, so this one must keep the fill.
        EXPECT_EQ(shown(102, 88), 0x336699u);
        // The frame is gone with the rest of what the copy puts back.
        EXPECT_EQ(image.pixel(20, 41), 0x336699u);
        sheet.row(40)[40] = 0xFF0000FFu;
        copy();
        EXPECT_EQ(shown(40, 40), 0x0000FFu);
        // The earlier change is still in the sheet, so putting everything back must not lose it.
        EXPECT_EQ(shown(6, 6), red & 0xFFFFFFu);
    }
}

}  // namespace
