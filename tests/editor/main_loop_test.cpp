#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "editor/main_loop.h"
#include "platform/window/form.h"
#include "platform/runtime_error.h"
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

}  // namespace
