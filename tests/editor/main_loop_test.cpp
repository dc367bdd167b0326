#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>

#include "app/recovery_copy.h"
#include "editor/main_loop.h"
#include "platform/files/run_identity.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"
#include "render/view_geometry.h"
#include "support/program.h"

namespace {

using editor::Flow;

class MainLoop : public ::testing::Test {
protected:
    void start_with_materials(int count)
    {
        std::string ini;
        for (int i = 0; i < count; ++i) {
            const std::string path = program.work_dir.file("m" + std::to_string(i) + ".bmp");
            test::write_solid_bmp(path, 64 + 32 * i, 64, 0x102030u * static_cast<std::uint32_t>(i + 1));
            ini += "\"" + path + "\",";
        }
        if (count > 0)
            test::write_bytes(program.work_dir.file("QLX.INI"), ini + "END,\"\"\r\n");
        program.start();
    }
    void click(const char* name) { static_cast<QPushButton*>(program.form.control(name).widget())->click(); }

    test::Program program;
};

TEST_F(MainLoop, EntryDrainsWaitingEventsButDropsTheirCommands)
{
    start_with_materials(0);
    program.form.post_event("BUTTON2_ON");
    program.form.post_event("HSCROLL2_CHANGE");
    editor::enter_main_loop(program.state);
    EXPECT_FALSE(program.form.event_waiting());
    EXPECT_EQ(program.state.pending_command, "");
}

// A click that opens a file dialog while the program is busy is not run by
// the loop's entry, where the file chosen would be dropped with the command:
// its dialog opens in the next pass and the file chosen is loaded.
TEST_F(MainLoop, AWaitingClickThatOpensAFileDialogIsTakenInTheNextPass)
{
    start_with_materials(1);
    const std::string file = program.work_dir.file("chosen.bmp");
    test::write_solid_bmp(file, 96, 64, 0x405060u);
    struct Case {
        const char* event;
        bool loaded_as_edit;
    };
    for (const Case c : {Case{"BUTTON122_ON", true}, Case{"BUTTON1_ON", false}}) {
        SCOPED_TRACE(c.event);
        program.dialogs().calls.clear();
        program.dialogs().answer_file(file);
        program.form.post_event(c.event);
        program.form.post_event("HSCROLL2_CHANGE");
        editor::enter_main_loop(program.state);
        EXPECT_TRUE(program.dialogs().calls.empty());
        EXPECT_EQ(program.state.pending_command, "");
        ASSERT_TRUE(program.form.event_waiting());

        program.pass();
        EXPECT_EQ(program.dialogs().calls.size(), 1u);
        EXPECT_FALSE(program.form.event_waiting());
        if (c.loaded_as_edit) {
            EXPECT_EQ(program.state.edit_file_name, file);
            EXPECT_EQ(program.state.edit_bitmap.width(), 96);
        } else {
            const auto& list = program.state.material_files;
            EXPECT_NE(std::find(list.begin(), list.end(), file), list.end());
        }
    }
}

TEST_F(MainLoop, AHandlerRunsInsteadOfTheKeyboardAndItsCommandIsDispatchedInTheSamePass)
{
    start_with_materials(2);
    click("BUTTON118");
    EXPECT_EQ(program.pass(), static_cast<int>(Flow::ReenterLoop));
    EXPECT_EQ(program.state.material_index, 1);
    EXPECT_EQ(program.state.pending_command, "");  // emptied by the loop entry
}

TEST_F(MainLoop, CodesWithoutAnActionOnlyRepositionTheEditBars)
{
    start_with_materials(0);
    for (const char* code : {"1", "7", "3", "5", "0"}) {
        SCOPED_TRACE(code);
        program.state.pending_command = code;
        EXPECT_EQ(editor::dispatch_command(program.state), Flow::Continue);
        EXPECT_EQ(program.state.pending_command, code);
    }
    // "NEX" at the end of the list stays pending and changes nothing.
    program.state.pending_command = "NEX";
    EXPECT_EQ(editor::dispatch_command(program.state), Flow::Continue);
    EXPECT_EQ(program.state.pending_command, "NEX");
    program.state.pending_command = "9";
    EXPECT_EQ(editor::dispatch_command(program.state), Flow::EndProgram);
}

TEST_F(MainLoop, MaterialScrollIsShownInTheSamePass)
{
    start_with_materials(0);
    program.state.pending_command = "D";
    EXPECT_EQ(editor::dispatch_command(program.state), Flow::Continue);
    EXPECT_EQ(program.state.pending_command, "!");
    EXPECT_EQ(program.state.material_scroll_x, 1);
    EXPECT_EQ(program.state.hscroll2->position(), 1);
}

// A timer that acts from inside the loop's own pump: clicks "≫" and "≪" in
// turn, then "終了", answered yes.
TEST_F(MainLoop, ReenteringAThousandTimesDoesNotGrowTheStackAndEndReturnsZero)
{
    start_with_materials(2);
    program.dialogs().answer(platform::Answer::Yes);
    int clicks = 0;
    std::uintptr_t lowest = UINTPTR_MAX, highest = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (program.form.event_waiting())
            return;
        volatile char marker = 0;
        const auto here = reinterpret_cast<std::uintptr_t>(&marker);
        lowest = std::min(lowest, here);
        highest = std::max(highest, here);
        ++clicks;
        click(clicks > 1000 ? "BUTTON93" : clicks % 2 ? "BUTTON118" : "BUTTON119");
    });
    timer.start();
    EXPECT_EQ(editor::run_main_loop(program.state), 0);
    EXPECT_GT(clicks, 1000);
    EXPECT_LT(highest - lowest, 4096u);
}

TEST_F(MainLoop, ClosingTheWindowEndsTheLoopWithoutTheQuestionAndWritesTheSettings)
{
    start_with_materials(0);
    QTimer::singleShot(0, [&] { program.form.widget()->close(); });
    EXPECT_EQ(editor::run_main_loop(program.state), 0);
    EXPECT_TRUE(program.dialogs().calls.empty());
    EXPECT_EQ(test::read_bytes(program.work_dir.file("QLX.INI")), "END,\"\"\r\n");
}

// With the pause on, a pass that follows one with nothing new only pauses;
// what changes meanwhile still shows at the next pass: the sheet changed
// from elsewhere, the pointer in another chip, a key.
TEST_F(MainLoop, APassWithNothingNewOnlyPausesAndWhatChangesStillShows)
{
    start_with_materials(1);
    program.form.set_pause_enabled(true);
    test::activate(program.form);
    const render::View& edit = program.state.views.edit;
    const int left = static_cast<int>(edit.left);
    const int top = static_cast<int>(edit.top);
    constexpr std::uint32_t white = 0xFFFFFFu, black = 0x000000u;
    program.pass_with_pointer(left + 40, top + 40, false);
    program.passes(3);
    EXPECT_EQ(program.form.pixel(left + 32, top + 32), black);  // the frame's corner on the white sheet

    program.state.edit_bitmap.set_pixel(100, 100, 0x123456u);
    program.pass();
    EXPECT_EQ(program.form.pixel(left + 100, top + 100), 0x123456u);

    program.pass_with_pointer(left + 40 + 32 * 5, top + 40, false);
    program.passes(2);
    EXPECT_EQ(program.form.pixel(left + 32, top + 32), white);
    EXPECT_EQ(program.form.pixel(left + 32 * 6, top + 32), black);

    test::send_key(program.form, Qt::Key_Right, true);
    program.pass();
    test::send_key(program.form, Qt::Key_Right, false);
    EXPECT_EQ(program.state.edit_scroll_x, 1);
    program.passes(2);
    EXPECT_EQ(program.state.edit_scroll_x, 1);
}

// A stroke that ends where it last painted changes no pixel and takes no
// event in the pass after, but it is a new step: that pass hands it to the
// recovery copy, or a crash then would lose it.
TEST_F(MainLoop, TheStepOfAStrokeEndedWithoutAMoveReachesTheRecoveryCopy)
{
    start_with_materials(1);
    QTemporaryDir state_folder;
    ASSERT_TRUE(state_folder.isValid());
    app::RecoveryCopy copy(state_folder.path().toStdString(), program.work_dir.path(), platform::current_run());
    program.state.recovery = &copy;
    program.form.set_pause_enabled(true);
    test::activate(program.form);
    const render::View& edit = program.state.views.edit;
    const int x = static_cast<int>(edit.left) + 40;
    const int y = static_cast<int>(edit.top) + 40;
    program.pass_with_pointer(x, y, false);
    program.passes(2);
    program.pass_with_pointer(x, y, true);
    program.pass_with_pointer(x, y, true);
    program.pass_with_pointer(x, y, false);
    ASSERT_EQ(program.state.edit_history.undo_count(), 1u);
    program.pass();
    EXPECT_EQ(copy.told().position, program.state.edit_history.position());
    program.state.recovery = nullptr;
}

TEST_F(MainLoop, ARuntimeErrorOutsideTheRecoveriesLeavesTheLoop)
{
    // The edit view at the last scroll position a 16-bit field holds, on a
    // sheet that would allow one more: the step overflows.
    start_with_materials(0);
    program.state.edit_scroll_x = 32767;
    program.state.edit_sheet_width = 4.0e6f;
    program.state.pending_command = "6";
    EXPECT_THROW(editor::dispatch_command(program.state), platform::RuntimeError);
}

// Scrolled far into large sheets, every way of getting a smaller one brings
// the views back inside it: the view, its bar and its rulers show the same
// chips, and the view shows the sheet, not what lies beyond its edge.
TEST(ScrollClamp, EveryWayASheetShrinksBringsItsViewBackInside)
{
    struct Case {
        const char* what;
        const char* setup;  // run first, from the large sheets, before scrolling
        const char* code;
        const char* file;                            // for the command, in the work folder
        int edit_x, edit_y, material_x, material_y;  // the positions after it
    };
    const Case cases[] = {
        {"loading a smaller edit sheet", nullptr, "RDL", "small.bmp", 9, 4, 28, 20},
        {"undoing the load of a larger one", "RDL", "UND", nullptr, 9, 4, 28, 20},
        {"a smaller canvas", nullptr, "RSZ", nullptr, 9, 4, 28, 20},
        {"a new sheet, at its top-left", nullptr, "NWS", nullptr, 0, 0, 28, 20},
        {"the next, smaller material", nullptr, "NEX", nullptr, 28, 20, 9, 4},
        {"discarding the large material", nullptr, "DEL", nullptr, 28, 20, 9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Program p;
        test::write_chip_sheet_bmp(p.work_dir.file("big.bmp"), 106 * 32, 40 * 32);
        test::write_chip_sheet_bmp(p.work_dir.file("small.bmp"), 20 * 32, 15 * 32);
        const std::string big = p.work_dir.file("big.bmp"), small = p.work_dir.file("small.bmp");
        if (c.setup == nullptr)
            test::write_bytes(p.work_dir.file("QLX.INI"), "\"" + big + "\",\"" + small + "\",END,\"" + big + "\"\r\n");
        else
            test::write_bytes(p.work_dir.file("QLX.INI"),
                              "\"" + big + "\",\"" + small + "\",END,\"" + small + "\"\r\n");
        p.start();
        if (c.setup != nullptr) {
            p.state.dialog_file_name = big;
            p.dispatch(c.setup);
        }
        // Ctrl+Z takes the edit view back to where it was when Ctrl went down.
        for (std::int16_t* position :
             {&p.state.edit_scroll_x, &p.state.material_scroll_x, &p.state.keyboard.ctrl_origin_x})
            *position = 28;
        for (std::int16_t* position :
             {&p.state.edit_scroll_y, &p.state.material_scroll_y, &p.state.keyboard.ctrl_origin_y})
            *position = 20;
        if (c.file != nullptr)
            p.state.dialog_file_name = p.work_dir.file(c.file);
        p.state.dialog_sheet_size = {20, 15, 0, 0};
        EXPECT_EQ(p.dispatch(c.code), static_cast<int>(Flow::ReenterLoop));
        p.pass();

        EXPECT_EQ(p.state.edit_scroll_x, c.edit_x);
        EXPECT_EQ(p.state.edit_scroll_y, c.edit_y);
        EXPECT_EQ(p.state.material_scroll_x, c.material_x);
        EXPECT_EQ(p.state.material_scroll_y, c.material_y);
        EXPECT_EQ(p.state.hscroll1->position(), c.edit_x);
        EXPECT_EQ(p.state.vscroll1->position(), c.edit_y);
        EXPECT_EQ(p.state.hscroll2->position(), c.material_x);
        EXPECT_EQ(p.state.vscroll2->position(), c.material_y);
        EXPECT_EQ(p.state.edit_ruler_x, c.edit_x);
        EXPECT_EQ(p.state.edit_ruler_y, c.edit_y);
        // The last chip of each view shows the sheet's chip there.
        const auto& e = p.state.edit_bitmap;
        EXPECT_EQ(p.form.pixel(8 + 10 * 32 + 3, 8 + 10 * 32 + 3),
                  e.pixel((c.edit_x + 10) * 32 + 3, (c.edit_y + 10) * 32 + 3) & 0xFFFFFFu);
        EXPECT_NE(p.form.pixel(8 + 10 * 32 + 3, 8 + 10 * 32 + 3), 0u);
        EXPECT_EQ(p.form.pixel(400 + 10 * 32 + 3, 8 + 10 * 32 + 3),
                  test::chip_colour(c.material_x + 10, c.material_y + 10) & 0xFFFFFFu);
    }
}

}  // namespace
