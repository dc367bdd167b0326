/*
 * Drives the scroll codes of the material view (D, A, X, W) and the edit view (6, 4, 2, 8) over
 * sheets of several sizes and checks how far each view may go. Most tests put a code in
 * pending_command and dispatch it directly; the last holds a real key over several passes. A view
 * is 352 pixels, 11 chips of 32, and positions count in chips.
 */
#include <gtest/gtest.h>

#include "editor/keyboard_scrolling.h"
#include "editor/main_loop.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

// A started program with sheets of the given sizes in both views.
struct Sheets : test::Program {
    Sheets(int width, int height)
    {
        test::write_chip_sheet_bmp(work_dir.file("s.bmp"), width, height);
        // The same bitmap is named twice, so both views get a sheet of equal size and share their
        // bounds.
        test::write_bytes(work_dir.file("QLX.INI"),
                          "\"" + work_dir.file("s.bmp") + "\",END,\"" + work_dir.file("s.bmp") + "\"\r\n");
        start();
    }
    // Dispatches code as often as asked; returns the last position reached.
    int repeat(const char* code, int times, std::int16_t& position)
    {
        for (int i = 0; i < times; ++i) {
            state.pending_command = code;
            editor::dispatch_command(state);
        }
        // The position is a reference into the state, so this reads the value after the last
        // dispatch.
        return position;
    }
};

TEST(KeyboardScrolling, ViewsStopAtTheLastPossiblyPartialChip)
{
    // Sheet chips less the 11 in view, rounded up and never below 0: 500 / 32 = 15.63, less 11 is
    // 4.63, so 5.
    const struct {
        int size;
        int furthest;
    } cases[] = {{512, 5}, {500, 5}, {490, 5}, {352, 0}, {200, 0}, {1024, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Sheets p(c.size, c.size);
        // Forty steps exceed the largest bound, 21, so the extra ones press against the end; the
        // way back does the same at 0.
        EXPECT_EQ(p.repeat("D", 40, p.state.material_scroll_x), c.furthest);
        EXPECT_EQ(p.repeat("X", 40, p.state.material_scroll_y), c.furthest);
        EXPECT_EQ(p.repeat("6", 40, p.state.edit_scroll_x), c.furthest);
        EXPECT_EQ(p.repeat("2", 40, p.state.edit_scroll_y), c.furthest);
        EXPECT_EQ(p.repeat("A", 40, p.state.material_scroll_x), 0);
        EXPECT_EQ(p.repeat("W", 40, p.state.material_scroll_y), 0);
        EXPECT_EQ(p.repeat("4", 40, p.state.edit_scroll_x), 0);
        EXPECT_EQ(p.repeat("8", 40, p.state.edit_scroll_y), 0);
    }
}

TEST(KeyboardScrolling, TheBarIsSetBeyondItsRangeWhenTheViewMayGoThere)
{
    // 490 pixels: the view reaches 5 while the bar's range ends at 4.
    Sheets p(490, 490);
    // 490 / 32 - 11 = 4.31, which the bar rounds to 4 and the view rounds up to 5.
    EXPECT_EQ(p.state.hscroll2->maximum(), 4);
    p.repeat("D", 10, p.state.material_scroll_x);
    EXPECT_EQ(p.state.material_scroll_x, 5);
}

TEST(KeyboardScrolling, AMaterialViewThatCannotMoveKeepsItsCodeAndIsNotRedrawn)
{
    Sheets p(512, 512);
    p.form.fill_box(500, 200, 510, 210, 5);  // a mark inside the material view
    p.state.pending_command = "A";
    editor::dispatch_command(p.state);
    EXPECT_EQ(p.state.pending_command, "A");
    EXPECT_EQ(p.form.pixel(505, 205), 0xFF0000u);

    p.state.pending_command = "D";
    editor::dispatch_command(p.state);
    EXPECT_EQ(p.state.pending_command, "!");
    // Window pixel (505, 205) lies in view chip (3, 6), as (505 - 400) / 32 = 3 and (205 - 8) / 32
    // = 6; one step right shows sheet chip 4.
    EXPECT_EQ(p.form.pixel(505, 205), test::chip_colour(4, 6) & 0xFFFFFF);  // redrawn, one chip further
}

TEST(KeyboardScrolling, AViewBeyondASmallerSheetComesBackToItsEndAndStepsFromThere)
{
    Sheets p(1024, 1024);
    p.state.material_scroll_x = 20;
    p.state.edit_scroll_x = 20;
    p.state.material_bitmap.release();
    test::write_chip_sheet_bmp(p.work_dir.file("small.bmp"), 512, 512);
    p.state.material_bitmap.load(p.work_dir.file("small.bmp"));
    editor::enter_main_loop(p.state);
    EXPECT_EQ(p.state.material_scroll_x, 5);
    EXPECT_EQ(p.state.hscroll2->position(), 5);
    EXPECT_EQ(p.state.edit_scroll_x, 20);  // the edit sheet kept its size

    // Had the position stayed at 20 behind the bar, A would give 19 and not 4.
    p.state.pending_command = "D";
    editor::dispatch_command(p.state);
    EXPECT_EQ(p.state.material_scroll_x, 5);
    p.state.pending_command = "A";
    editor::dispatch_command(p.state);
    EXPECT_EQ(p.state.material_scroll_x, 4);
}

TEST(KeyboardScrolling, TheEditViewShowsItsNewPositionAtTheNextPass)
{
    Sheets p(1024, 1024);
    p.pass();
    p.state.pending_command = "6";
    editor::dispatch_command(p.state);
    EXPECT_EQ(p.state.edit_scroll_x, 1);
    EXPECT_EQ(p.form.pixel(8 + 1, 8 + 1), test::chip_colour(0, 0) & 0xFFFFFF);
    p.pass();
    EXPECT_EQ(p.form.pixel(8 + 1, 8 + 1), test::chip_colour(1, 0) & 0xFFFFFF);
}

TEST(KeyboardScrolling, HoldingDownMovesTheEditViewOneChipPerPassUntilTheBound)
{
    Sheets p(1024, 1024);
    test::activate(p.form);
    test::send_key(p.form, Qt::Key_Down, true);
    for (int pass = 1; pass <= 25; ++pass) {
        p.pass();
        EXPECT_EQ(p.state.edit_scroll_y, std::min(pass, 21)) << pass;
    }
    EXPECT_EQ(p.state.vscroll1->position(), 21);
    // At the bound the position cannot tell a held key from a released one; the empty code does.
    test::send_key(p.form, Qt::Key_Down, false);
    p.pass();
    EXPECT_EQ(p.state.edit_scroll_y, 21);
    EXPECT_EQ(p.state.pending_command, "");
}

}  // namespace
