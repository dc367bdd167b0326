#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "editor/stamp.h"
#include "support/program.h"
#include "support/view_points.h"

namespace {

// Every pixel of the material tells where it lies: x in the middle bits,
// y in the low ones.
std::uint32_t material_pixel(int x, int y)
{
    return 0xFF000000u | static_cast<std::uint32_t>(x) << 12 | static_cast<std::uint32_t>(y);
}
// The edit sheet's starting pattern, unlike the material's.
std::uint32_t edit_pixel(int x, int y)
{
    return 0xFF000000u | static_cast<std::uint32_t>(511 - y) << 12 | static_cast<std::uint32_t>(x);
}

void fill(platform::Bitmap& bitmap, const std::function<std::uint32_t(int, int)>& pixel)
{
    std::vector<std::uint32_t> row(static_cast<std::size_t>(bitmap.width()));
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x)
            row[static_cast<std::size_t>(x)] = pixel(x, y);
        bitmap.write_pixels(0, y, row.data(), bitmap.width());
    }
}

// A started program whose material has a pattern that no flip or turn
// leaves alone, and a white edit sheet.
struct StampFixture : ::testing::Test {
    test::Program p;

    void SetUp() override
    {
        p.start();
        fill(p.state.material_bitmap, material_pixel);
        editor::enter_main_loop(p.state);
        test::activate(p.form);
    }

    void at(int x, int y, bool left_down) { p.pass_with_pointer(x, y, left_down); }
    void right_at(int x, int y, bool right_down)
    {
        test::send_right_pointer(p.form, x, y, right_down);
        p.pass();
    }
    // The middle of a chip of either view.
    static int edit_x(int col) { return test::edit_view_x(col, 16); }
    static int material_x(int col) { return test::material_view_x(col, 16); }
    static int view_y(int row) { return test::view_y(row, 16); }

    void select(int from_col, int from_row, int to_col, int to_row)
    {
        at(material_x(from_col), view_y(from_row), true);
        at(material_x(to_col), view_y(to_row), true);
        at(380, 380, false);
    }
    // One stroke: press over the edit view chip and release away from both views.
    void paint(int col, int row)
    {
        at(edit_x(col), view_y(row), true);
        at(380, 380, false);
    }
};

TEST_F(StampFixture, FlipsAndTurnsLandPixelForPixelWithTheHoverFrameTurned)
{
    // A 2 x 1 chip selection at view chips (1, 1) and (2, 1), the material
    // scrolled two chips right: sheet pixels x 96 to 159, y 32 to 63.
    p.state.material_scroll_x = 2;
    constexpr int sx = 96, sy = 32, w = 64, h = 32;
    struct Case {
        const char* what;
        const char* command;  // nullptr: no turn, a plain stamp
        int width, height;    // of what lands
        // The material pixel that lands at (u, v) of the stamp.
        std::function<std::pair<int, int>(int, int)> from;
    };
    const Case cases[] = {
        {"plain", nullptr, w, h,
         [](int u, int v) {
             return std::pair{u, v};
         }},
        {"H", "FLH", w, h,
         [](int u, int v) {
             return std::pair{w - 1 - u, v};
         }},
        {"V", "FLV", w, h,
         [](int u, int v) {
             return std::pair{u, h - 1 - v};
         }},
        {"R", "RCW", h, w,
         [](int u, int v) {
             return std::pair{v, h - 1 - u};
         }},
        {"Shift+R", "RCC", h, w,
         [](int u, int v) {
             return std::pair{w - 1 - v, u};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.dispatch("NEW");
        select(1, 1, 2, 1);
        if (c.command)
            p.dispatch(c.command);
        EXPECT_EQ(p.state.stamp.plain(), c.command == nullptr);
        at(edit_x(3), view_y(3), false);
        EXPECT_EQ(p.state.frame_span_x, c.width / 32 - 1);
        EXPECT_EQ(p.state.frame_span_y, c.height / 32 - 1);
        paint(3, 3);
        const platform::Bitmap& sheet = p.state.edit_bitmap;
        int wrong = 0;
        for (int v = 0; v < c.height; ++v) {
            for (int u = 0; u < c.width; ++u) {
                const auto [x, y] = c.from(u, v);
                wrong += sheet.pixel(96 + u, 96 + v) != material_pixel(sx + x, sy + y);
            }
        }
        EXPECT_EQ(wrong, 0);
        // Nothing beyond the stamp.
        EXPECT_EQ(sheet.pixel(96 + c.width, 96), 0xFFFFFFFFu);
        EXPECT_EQ(sheet.pixel(96, 96 + c.height), 0xFFFFFFFFu);
    }
}

TEST_F(StampFixture, ATurnedStampIsACopyUntilANewDragMakesAPlainOne)
{
    select(0, 0, 1, 0);
    p.dispatch("FLH");
    // Scrolling the material no longer changes the stamp...
    p.state.material_scroll_x = 3;
    p.dispatch("!");
    paint(0, 0);
    EXPECT_EQ(p.state.edit_bitmap.pixel(0, 0), material_pixel(63, 0));
    EXPECT_EQ(p.state.edit_bitmap.pixel(63, 0), material_pixel(0, 0));
    // ...until a new drag selects again: unturned, read where the view now is.
    select(0, 0, 0, 0);
    EXPECT_TRUE(p.state.stamp.plain());
    paint(5, 5);
    EXPECT_EQ(p.state.edit_bitmap.pixel(160, 160), material_pixel(96, 0));
    EXPECT_EQ(p.state.edit_bitmap.pixel(191, 160), material_pixel(127, 0));
}

TEST_F(StampFixture, TheSelectionFrameIsDashedWhileTheStampIsNotTheSelection)
{
    // Along the top of the one-chip frame at material chip (0, 0): which of
    // the pixels 400 to 411 show inverted.
    const auto inverted_run = [&] {
        std::string marks;
        for (int x = 400; x < 412; ++x)
            marks +=
                p.form.pixel(x, 8) == ((p.state.material_bitmap.pixel(x - 400, 0) & 0xFFFFFF) ^ 0xFFFFFF) ? 'x' : '.';
        return marks;
    };
    EXPECT_EQ(inverted_run(), "xxxxxxxxxxxx");
    p.dispatch("RCW");
    EXPECT_EQ(inverted_run(), "xxxx....xxxx");
    select(0, 0, 0, 0);
    EXPECT_EQ(inverted_run(), "xxxxxxxxxxxx");
    // A picked stamp too.
    right_at(edit_x(0), view_y(0), true);
    right_at(edit_x(0), view_y(0), false);
    EXPECT_FALSE(p.state.stamp.plain());
    EXPECT_EQ(inverted_run(), "xxxx....xxxx");
}

TEST_F(StampFixture, TheHoverFrameShowsAStampOfItsOwnAsItWouldLand)
{
    select(0, 0, 0, 0);
    p.dispatch("FLV");
    at(edit_x(3), view_y(3), false);
    // Inside the frame the window shows the flipped chip; the sheet is untouched.
    for (const auto& [u, v] : {std::pair{5, 5}, std::pair{20, 3}, std::pair{29, 28}})
        EXPECT_EQ(p.form.pixel(8 + 96 + u, 8 + 96 + v), material_pixel(u, 31 - v) & 0xFFFFFF) << u << "," << v;
    EXPECT_EQ(p.state.edit_bitmap.pixel(96 + 5, 96 + 5), 0xFFFFFFFFu);
    // Gone when the pointer moves on.
    at(edit_x(6), view_y(6), false);
    EXPECT_EQ(p.form.pixel(8 + 96 + 5, 8 + 96 + 5), 0xFFFFFFu);
    // A plain stamp shows only the frame, over the sheet.
    select(0, 0, 0, 0);
    at(edit_x(3), view_y(3), false);
    EXPECT_EQ(p.form.pixel(8 + 96 + 5, 8 + 96 + 5), 0xFFFFFFu);
}

TEST_F(StampFixture, ARightDragOverTheEditViewPicksUpACopyOfItsChips)
{
    fill(p.state.edit_bitmap, edit_pixel);
    p.state.edit_scroll_x = 1;
    // From view chip (4, 1) to (2, 2): sheet chips 3 to 5 across, 1 to 2 down.
    right_at(edit_x(4), view_y(1), true);
    EXPECT_TRUE(p.state.stroke.picking);
    right_at(edit_x(2), view_y(2), true);
    // The frame around the chips picked, drawn in place of the hover frame.
    const auto shown_inverted = [&](int x, int y) {
        return p.form.pixel(x, y) == ((p.state.edit_bitmap.pixel(x - 8 + 32, y - 8) & 0xFFFFFF) ^ 0xFFFFFF);
    };
    EXPECT_TRUE(shown_inverted(8 + 64, 8 + 32));
    EXPECT_TRUE(shown_inverted(8 + 160 - 1, 8 + 96 - 1));
    EXPECT_TRUE(shown_inverted(8 + 64 + 1, 8 + 32 + 1));
    EXPECT_FALSE(shown_inverted(8 + 64 + 2, 8 + 32 + 2));
    EXPECT_FALSE(shown_inverted(8 + 160, 8 + 32));
    EXPECT_TRUE(p.state.stamp.plain());

    right_at(edit_x(2), view_y(2), false);
    EXPECT_FALSE(p.state.stroke.picking);
    ASSERT_FALSE(p.state.stamp.plain());
    EXPECT_EQ(p.state.stamp.width(), 96);
    EXPECT_EQ(p.state.stamp.height(), 64);

    // Painting over the place afterwards leaves the stamp as it was taken.
    p.dispatch("NEW");
    at(edit_x(0), view_y(5), false);
    EXPECT_EQ(p.state.frame_span_x, 2);
    EXPECT_EQ(p.state.frame_span_y, 1);
    paint(0, 5);
    int wrong = 0;
    for (int v = 0; v < 64; ++v)
        for (int u = 0; u < 96; ++u)
            wrong += p.state.edit_bitmap.pixel(32 + u, 160 + v) != edit_pixel(96 + u, 32 + v);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(p.state.edit_bitmap.pixel(32 + 96, 160), 0xFFFFFFFFu);
}

TEST_F(StampFixture, ARightClickPicksOneChipAndARightPressElsewherePicksNothing)
{
    fill(p.state.edit_bitmap, edit_pixel);
    right_at(material_x(2), view_y(2), true);  // over the material view
    right_at(material_x(2), view_y(2), false);
    EXPECT_TRUE(p.state.stamp.plain());
    EXPECT_FALSE(p.state.stroke.picking);

    // Pressed and released within one pause, as a quick click is.
    test::send_right_pointer(p.form, edit_x(1), view_y(1), true);
    test::send_right_pointer(p.form, edit_x(1), view_y(1), false);
    p.pass();
    p.pass();
    ASSERT_FALSE(p.state.stamp.plain());
    EXPECT_EQ(p.state.stamp.width(), 32);
    EXPECT_EQ(p.state.stamp.pixel(0, 0), edit_pixel(32, 32));
}

TEST_F(StampFixture, ShiftCompositesOnceWhereTheStampIsHeldAndUndoTakesItBack)
{
    // A translucent red material over the opaque white sheet.
    fill(p.state.material_bitmap, [](int, int) { return 0x80FF0000u; });
    const std::uint32_t composited = editor::over(0x80FF0000u, 0xFFFFFFFFu);
    ASSERT_NE(composited, 0x80FF0000u);
    ASSERT_NE(composited, 0xFFFFFFFFu);

    test::send_key(p.form, Qt::Key_Shift, true, Qt::ShiftModifier);
    at(edit_x(1), view_y(1), true);
    EXPECT_EQ(p.state.edit_bitmap.pixel(32, 32), composited);
    // Held still: no build-up, and the sheet stays unchanged.
    const std::uint64_t generation = p.state.edit_bitmap.generation();
    for (int i = 0; i < 3; ++i)
        at(edit_x(1), view_y(1), true);
    EXPECT_EQ(p.state.edit_bitmap.pixel(32, 32), composited);
    EXPECT_EQ(p.state.edit_bitmap.generation(), generation);
    // Moved on within the stroke.
    at(edit_x(2), view_y(1), true);
    at(380, 380, false);
    EXPECT_EQ(p.state.edit_bitmap.pixel(64, 32), composited);
    EXPECT_TRUE(p.state.edit_bitmap.known_opaque() || !p.state.edit_bitmap.has_transparent_pixel());

    // One step, taken back whole.
    p.dispatch("UND");
    EXPECT_EQ(p.state.edit_bitmap.pixel(32, 32), 0xFFFFFFFFu);
    EXPECT_EQ(p.state.edit_bitmap.pixel(64, 32), 0xFFFFFFFFu);

    // A stamp of its own composites the same way; without Shift it replaces.
    p.dispatch("FLH");
    paint(4, 4);
    EXPECT_EQ(p.state.edit_bitmap.pixel(128, 128), composited);
    test::send_key(p.form, Qt::Key_Shift, false);
    paint(6, 6);
    EXPECT_EQ(p.state.edit_bitmap.pixel(192, 192), 0x80FF0000u);
}

}  // namespace
