#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/main_loop.h"
#include "platform/window/dialogs.h"
#include "render/view_rendering.h"
#include "support/program.h"

namespace {

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;

// Every pixel of this material names its own place, so that a pasted pixel
// tells exactly where it came from.
std::uint32_t source_colour(int x, int y) { return static_cast<std::uint32_t>(x << 12 | y); }

// A program started with chips of the given size, a 1024 x 1024 material of
// source_colour and the blank 512 x 512 edit sheet.
struct ChipSizeProgram {
    test::Program p;
    float chip;

    explicit ChipSizeProgram(int chip_pixels) : chip(static_cast<float>(chip_pixels))
    {
        p.state.chip_size = chip;
        p.start();
        p.state.material_bitmap.release();
        p.state.material_bitmap.create_blank(1024, 1024);
        std::vector<std::uint32_t> row(1024);
        for (int y = 0; y < 1024; ++y) {
            for (int x = 0; x < 1024; ++x)
                row[static_cast<std::size_t>(x)] = 0xFF000000u | source_colour(x, y);
            p.state.material_bitmap.write_pixels(0, y, row.data(), 1024);
        }
        editor::enter_main_loop(p.state);
    }

    int n() const { return static_cast<int>(chip); }
    // The middle of view chip (col, row), in client pixels.
    int edit_x(float col) const { return 8 + static_cast<int>(col * chip + chip / 2); }
    int material_x(float col) const { return 400 + static_cast<int>(col * chip + chip / 2); }
    int view_y(float row) const { return 8 + static_cast<int>(row * chip + chip / 2); }

    std::uint32_t window(int x, int y) const { return p.form.pixel(x, y) & 0xFFFFFF; }
    std::uint32_t edit(int x, int y) const { return p.state.edit_bitmap.pixel(x, y) & 0xFFFFFF; }
};

// What the view shows at a window pixel, inverted or not by a frame over it.
bool inverted_at(const ChipSizeProgram& g, int x, int y, std::uint32_t shown)
{
    return g.window(x, y) == ((shown ^ 0xFFFFFFu) & 0xFFFFFFu);
}

struct SizeCase {
    int chip;
    int edit_scroll_max;      // 512 pixels in a view of 352, in chips, rounded
    int material_scroll_max;  // 1024 pixels
    int edit_trough;          // 14 chips of 32 pixels
    int label_step;
};

const SizeCase size_cases[] = {
    {4, 40, 168, 112, 4},  // 128 - 88 chips; 256 - 88
    {8, 20, 84, 56, 2},    // 64 - 44; 128 - 44
    {16, 10, 42, 28, 1},   // 32 - 22; 64 - 22
    {24, 7, 28, 19, 1},    // 21.33 - 14.67 = 6.67; 42.67 - 14.67
    {48, 3, 14, 9, 1},     // 10.67 - 7.33 = 3.33; 21.33 - 7.33
    {64, 3, 11, 7, 1},     // 8 - 5.5 = 2.5 and 10.5, half away from zero
};

// Select material chips (1, 0) to (2, 0) by a drag, stamp them at edit chip
// (3, 2): the selection, its frame, the place stamped, the hover frame, the
// rulers and the scroll bars are all counted in chips of the size.
TEST(ChipSize, EverythingCountedInChipsFollowsTheSize)
{
    for (const SizeCase& c : size_cases) {
        SCOPED_TRACE(testing::Message() << "chips of " << c.chip);
        ChipSizeProgram g(c.chip);
        const int n = c.chip;
        editor::EditorState& s = g.p.state;

        // The drag over the material view and its frame.
        g.p.pass_with_pointer(g.material_x(1), g.view_y(0), true);
        g.p.pass_with_pointer(g.material_x(2), g.view_y(0), true);
        g.p.pass_with_pointer(g.material_x(2), g.view_y(0), false);
        EXPECT_EQ(s.sel_left, 1);
        EXPECT_EQ(s.sel_right, 2);
        EXPECT_EQ(s.sel_top, 0);
        EXPECT_EQ(s.sel_bottom, 0);
        EXPECT_TRUE(inverted_at(g, 400 + n, 8, source_colour(n, 0)));
        EXPECT_TRUE(inverted_at(g, 400 + 3 * n - 1, 8 + n - 1, source_colour(3 * n - 1, n - 1)));
        EXPECT_EQ(g.window(400 + 3 * n, 8), source_colour(3 * n, 0));
        EXPECT_EQ(g.window(400 + n - 1, 8), source_colour(n - 1, 0));

        // The hover frame over edit chip (3, 2), as large as the selection.
        g.p.pass_with_pointer(g.edit_x(3), g.view_y(2), false);
        EXPECT_EQ(s.hover_col, 3);
        EXPECT_EQ(s.hover_row, 2);
        EXPECT_EQ(s.frame_span_x, 1);
        EXPECT_EQ(s.frame_span_y, 0);
        EXPECT_EQ(g.window(8 + 3 * n, 8 + 2 * n), black);  // white sheet, inverted
        EXPECT_EQ(g.window(8 + 5 * n - 1, 8 + 3 * n - 1), black);
        EXPECT_EQ(g.window(8 + 5 * n, 8 + 2 * n), white);

        // The stamp lands at pixel (3n, 2n) and covers two chips.
        g.p.pass_with_pointer(g.edit_x(3), g.view_y(2), true);
        g.p.pass_with_pointer(g.edit_x(3), g.view_y(2), false);
        EXPECT_EQ(g.edit(3 * n, 2 * n), source_colour(n, 0));
        EXPECT_EQ(g.edit(5 * n - 1, 3 * n - 1), source_colour(3 * n - 1, n - 1));
        EXPECT_EQ(g.edit(3 * n - 1, 2 * n), white);
        EXPECT_EQ(g.edit(5 * n, 2 * n), white);
        EXPECT_EQ(g.edit(3 * n, 3 * n), white);

        // Turned, the stamp is one chip wide and two high.
        g.p.dispatch("RCW");
        g.p.pass_with_pointer(g.edit_x(3), g.view_y(2), false);
        EXPECT_EQ(s.frame_span_x, 0);
        EXPECT_EQ(s.frame_span_y, 1);

        // Picked up from the edit sheet with the right button, the two chips
        // stamped come down at chip (0, 0).
        test::send_right_pointer(g.p.form, g.edit_x(3), g.view_y(2), true);
        g.p.pass();
        test::send_right_pointer(g.p.form, g.edit_x(4), g.view_y(2), true);
        g.p.pass();
        test::send_right_pointer(g.p.form, g.edit_x(4), g.view_y(2), false);
        g.p.pass();
        EXPECT_EQ(s.stamp.width(), 2 * n);
        EXPECT_EQ(s.stamp.height(), n);
        g.p.pass_with_pointer(g.edit_x(0), g.view_y(0), true);
        g.p.pass_with_pointer(g.edit_x(0), g.view_y(0), false);
        EXPECT_EQ(g.edit(0, 0), source_colour(n, 0));
        EXPECT_EQ(g.edit(2 * n - 1, n - 1), source_colour(3 * n - 1, n - 1));
        EXPECT_EQ(g.edit(2 * n, 0), white);

        // Ruler ticks on every chip boundary of the view, its end included,
        // and nothing drawn past the strip.
        for (int at = 0; at <= 352; at += n)
            EXPECT_EQ(g.window(8 + at, 395), black) << "column tick at " << at;
        EXPECT_EQ(g.window(360, 395), black);
        EXPECT_EQ(g.window(395, 8 + n), black);
        EXPECT_NE(g.window(361, 380), white);
        EXPECT_EQ(render::ruler_label_step(g.chip), c.label_step);

        // A 512 pixel sheet scrolls by whole chips, as far as its last one.
        EXPECT_EQ(s.hscroll1->maximum(), c.edit_scroll_max);
        EXPECT_EQ(s.vscroll2->maximum(), c.material_scroll_max);
        EXPECT_EQ(s.hscroll1->trough_step(), c.edit_trough);

        // One key step scrolls the material view one chip.
        g.p.dispatch("D");
        EXPECT_EQ(s.material_scroll_x, 1);
        EXPECT_EQ(g.window(400, 8), source_colour(n, 0));
    }
}

// At 352 pixels a view shows 22 chips of 16, and 7 chips of 48 and a third
// of an eighth: the part shown is a chip to point at, frame, select and
// stamp, its frames cut at the view's edge.
TEST(ChipSize, AViewEndsInsideAChipAsASheetDoes)
{
    struct Case {
        int chip;
        float last_col;  // the last view chip, whole or not
        int frame_right;
    };
    for (const Case c : {Case{16, 21, 359}, Case{48, 7, 359}}) {
        SCOPED_TRACE(testing::Message() << "chips of " << c.chip);
        ChipSizeProgram g(c.chip);
        editor::EditorState& s = g.p.state;
        const int n = c.chip;
        const int last_x = 8 + static_cast<int>(c.last_col) * n;  // where the last chip starts

        g.p.pass_with_pointer(359, g.view_y(3), false);
        EXPECT_EQ(s.hover_col, c.last_col);
        EXPECT_EQ(g.window(last_x, 8 + 3 * n), black);  // the frame, inverted over white
        EXPECT_EQ(g.window(359, 8 + 3 * n + 5), black);
        EXPECT_NE(g.window(360, 8 + 3 * n + 5), white ^ 0xFFFFFFu);  // the scroll bar is left alone
        g.p.pass_with_pointer(360, g.view_y(3), false);
        EXPECT_EQ(g.window(last_x, 8 + 3 * n), white);  // beyond the view: no frame

        // Selecting the last material chip and stamping it at the last edit chip.
        g.p.pass_with_pointer(751, 8, true);
        g.p.pass_with_pointer(751, 8, false);
        EXPECT_EQ(s.sel_left, c.last_col);
        EXPECT_EQ(g.window(751, 8 + n / 2), (source_colour(351, n / 2) ^ 0xFFFFFFu) & 0xFFFFFFu);
        EXPECT_EQ(g.window(752, 8 + n / 2) & 0xFFFFFFu, g.window(752, 8 + n / 2 + 1) & 0xFFFFFFu);
        g.p.pass_with_pointer(359, 8 + 3 * n, true);
        g.p.pass_with_pointer(359, 8 + 3 * n, false);
        const int sheet_x = static_cast<int>(c.last_col) * n;
        EXPECT_EQ(g.edit(sheet_x, 3 * n), source_colour(sheet_x, 0));
        EXPECT_EQ(g.edit(sheet_x + n - 1, 4 * n - 1), source_colour(sheet_x + n - 1, n - 1));
    }
}

// The rest of the view's last chip of 48 lies under the scroll bar: a stroke
// that moves there stamps the chip only where it crossed the part shown.
TEST(ChipSize, AStrokeBesideTheViewStampsNoChipTheViewCuts)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> held;  // client places, pressed at the first
        bool stamped;                           // the last column's chip of row 2
    };
    const Case cases[] = {
        {"out to the scroll bar, then down along it",
         {{300, 8 + 48 + 20}, {370, 8 + 48 + 20}, {370, 8 + 3 * 48 + 20}},
         false},
        {"out of the view across the chip", {{300, 8 + 2 * 48 + 20}, {370, 8 + 2 * 48 + 20}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChipSizeProgram g(48);
        g.p.pass_with_pointer(c.held[0].first, c.held[0].second, false);
        for (const auto& [x, y] : c.held)
            test::send_pointer(g.p.form, x, y, true);
        g.p.pass();
        g.p.pass_with_pointer(c.held.back().first, c.held.back().second, false);
        EXPECT_EQ(g.edit(7 * 48 + 2, 2 * 48 + 2) != white, c.stamped);
    }
}

// An edit sheet of 500 pixels holds 10 chips of 48 and part of an eleventh:
// that part takes a stamp, and the pixels past the sheet are dropped.
TEST(ChipSize, APartialLastChipOfTheSheetTakesTheStamp)
{
    ChipSizeProgram g(48);
    editor::EditorState& s = g.p.state;
    s.edit_bitmap.release();
    s.edit_bitmap.create_blank(500, 500);
    editor::enter_main_loop(s);
    EXPECT_EQ(s.hscroll1->maximum(), 3);  // 10.42 - 7.33
    for (int i = 0; i < 4; ++i)
        g.p.dispatch("6");
    EXPECT_EQ(s.edit_scroll_x, 4);  // the keys go a chip past the bar, to show the last chip whole
    g.p.pass_with_pointer(g.edit_x(6), g.view_y(0), true);
    g.p.pass_with_pointer(g.edit_x(6), g.view_y(0), false);
    EXPECT_EQ(g.edit(480, 0), source_colour(0, 0));
    EXPECT_EQ(g.edit(499, 47), source_colour(19, 47));
    g.p.pass_with_pointer(350, g.view_y(0), false);
    EXPECT_EQ(s.hover_col, 7);
    EXPECT_EQ(g.window(350, 8), black);  // past the sheet, shown black: no hover frame inverts it
}

// 新規作成 proposes the chip size it works in; the size chosen makes the new
// sheet and the grid from then on. Both sheets keep every pixel, the views
// and the selection keep their places, and only the new sheet is a step.
TEST(ChipSize, ANewSheetOfAnotherChipSizeMovesOnlyTheGrid)
{
    ChipSizeProgram g(32);
    editor::EditorState& s = g.p.state;
    s.material_scroll_x = 3;
    s.drag_start_col = 3;  // chips 2 to 3 across, dragged from the right
    s.drag_end_col = 2;
    s.drag_start_row = s.drag_end_row = 1;
    editor::enter_main_loop(s);
    const std::uint32_t material_pixel = s.material_bitmap.pixel(700, 300);
    const std::size_t steps = s.edit_history.undo_count();

    g.p.dialogs().answer_size(platform::SheetSize{10, 8, 0, 0, 16});
    EXPECT_EQ(g.p.dispatch("KNW"), static_cast<int>(editor::Flow::ReenterLoop));
    ASSERT_EQ(g.p.dialogs().calls.size(), 1u);
    EXPECT_TRUE(g.p.dialogs().calls[0].size.choose_chip);
    EXPECT_EQ(g.p.dialogs().calls[0].size.chip_pixels, 32);
    EXPECT_EQ(s.chip_size, 16);
    EXPECT_EQ(s.edit_bitmap.width(), 160);
    EXPECT_EQ(s.edit_bitmap.height(), 128);
    EXPECT_EQ(s.material_bitmap.pixel(700, 300), material_pixel);
    EXPECT_EQ(s.material_scroll_x, 6);  // still from pixel 96
    EXPECT_EQ(s.sel_left, 4);           // pixels 64 to 127 across, 32 to 63 down
    EXPECT_EQ(s.sel_right, 7);
    EXPECT_EQ(s.sel_top, 2);
    EXPECT_EQ(s.sel_bottom, 3);
    EXPECT_EQ(g.window(400, 8), source_colour(96, 0));
    EXPECT_EQ(s.hscroll1->maximum(), 0);  // 10 chips in a view of 22
    EXPECT_EQ(s.edit_history.undo_count(), steps + 1);

    // Undone, the old sheet is back, in chips of 16: the size is no step.
    g.p.dispatch("UND");
    EXPECT_EQ(s.edit_bitmap.width(), 512);
    EXPECT_EQ(s.chip_size, 16);
    EXPECT_EQ(s.hscroll1->maximum(), 10);

    // The canvas dialog counts in the chips now, and asks no chip size.
    g.p.dialogs().answer_size(platform::SheetSize{40, 40, 0, 0, 48});
    g.p.dispatch("KRS");
    EXPECT_EQ(g.p.dialogs().calls.back().size.proposed, (platform::SheetSize{32, 32}));
    EXPECT_FALSE(g.p.dialogs().calls.back().size.choose_chip);
    EXPECT_EQ(s.edit_bitmap.width(), 640);
    EXPECT_EQ(s.chip_size, 16);

    // A refused chip size is asked again, as a refused sheet size is.
    g.p.dialogs().answer_size(platform::SheetSize{10, 10, 0, 0, 3});
    g.p.dialogs().answer_size(platform::SheetSize{10, 10, 0, 0, 48});
    g.p.dispatch("KNW");
    EXPECT_EQ(g.p.dialogs().calls.back().refusals,
              std::vector<std::string>{"チップの大きさは 4 から 256 ピクセルまでです。"});
    EXPECT_EQ(s.chip_size, 48);
    EXPECT_EQ(s.edit_bitmap.width(), 480);
    EXPECT_EQ(s.material_scroll_x, 2);  // pixel 96 again
    EXPECT_EQ(s.sel_left, 1);           // pixels 64 to 127: chips 1 and 2
    EXPECT_EQ(s.sel_right, 2);
}

}  // namespace
