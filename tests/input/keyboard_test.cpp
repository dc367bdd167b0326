#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "input/keyboard.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

using platform::Answer;
using Kind = platform::DialogCall::Kind;

struct Held {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct KeyboardFixture : ::testing::Test {
    test::Program p;

    void SetUp() override
    {
        p.start();
        test::activate(p.form);
        ASSERT_TRUE(p.form.is_active_window());
    }

    void hold(const std::vector<Held>& keys, bool down)
    {
        for (const Held& k : keys)
            test::send_key(p.form, k.key, down, k.modifiers);
    }

    int questions()
    {
        int n = 0;
        for (const auto& call : p.form.dialog_script().calls)
            n += call.kind == Kind::YesNo;
        return n;
    }
};

TEST_F(KeyboardFixture, LastKeyDownInTableOrderWins)
{
    struct Case {
        const char* what;
        std::vector<Held> keys;
        const char* code;
    };
    const Case cases[] = {
        {"no key", {}, ""},
        {"Right and Left", {{Qt::Key_Right}, {Qt::Key_Left}}, "6"},
        {"Down and Page Up", {{Qt::Key_Down}, {Qt::Key_PageUp}}, "7"},
        {"Left and W", {{Qt::Key_Left}, {Qt::Key_W}}, "W"},
        {"Ctrl alone", {{Qt::Key_Control, Qt::ControlModifier}}, "4"},
        {"Keypad 6 and X", {{Qt::Key_6, Qt::KeypadModifier}, {Qt::Key_X}}, "X"},
        {"Keypad 8", {{Qt::Key_8, Qt::KeypadModifier}}, "W"},
        {"End and Home", {{Qt::Key_End}, {Qt::Key_Home}}, "0"},
        {"Z, Y, S and Shift without Ctrl",
         {{Qt::Key_Z}, {Qt::Key_Y}, {Qt::Key_S}, {Qt::Key_Shift, Qt::ShiftModifier}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.state.pending_command = "NEX";  // left from a previous pass
        hold(c.keys, true);
        input::poll_keyboard(p.state);
        EXPECT_EQ(p.state.pending_command, c.code);
        hold(c.keys, false);
    }
    EXPECT_EQ(questions(), 0);
}

TEST_F(KeyboardFixture, InactiveWindowReadsNoKey)
{
    const test::OtherWindowInFront other;
    ASSERT_FALSE(p.form.is_active_window());
    // Pressed while another window is in front: the key state has it, the poll must not read it.
    test::send_key(p.form, Qt::Key_Right, true);
    ASSERT_TRUE(p.form.key_down(platform::Key::Right));

    p.state.pending_command = "6";
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "");
}

TEST_F(KeyboardFixture, EscAsksAtOnceAndEndsThePoll)
{
    struct Case {
        const char* what;
        Held with;
        Answer answer;
        const char* code;
    };
    const Case cases[] = {
        {"with Up, declined", {Qt::Key_Up}, Answer::No, "8"},
        {"with X, declined: X is not read", {Qt::Key_X}, Answer::No, ""},
        {"with X, confirmed", {Qt::Key_X}, Answer::Yes, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.dialogs().calls.clear();
        hold({{Qt::Key_Escape}, c.with}, true);
        p.dialogs().answer(c.answer);
        input::poll_keyboard(p.state);
        EXPECT_EQ(p.state.pending_command, c.code);
        EXPECT_EQ(questions(), 1);
        hold({{Qt::Key_Escape}, c.with}, false);
    }
}

TEST_F(KeyboardFixture, EscStillHeldAfterADeclineAsksAgain)
{
    test::send_key(p.form, Qt::Key_Escape, true);
    p.dialogs().answer(Answer::No);
    p.dialogs().answer(Answer::No);
    input::poll_keyboard(p.state);
    test::activate(p.form);
    input::poll_keyboard(p.state);
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(p.state.pending_command, "");
}

TEST_F(KeyboardFixture, AKeyTappedDuringOnePauseActsOnce)
{
    struct Case {
        const char* what;
        Qt::Key key;
        const std::int16_t& scroll;
    };
    const Case cases[] = {
        {"D moves the material view", Qt::Key_D, p.state.material_scroll_x},
        {"Down moves the edit view", Qt::Key_Down, p.state.edit_scroll_y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = c.scroll;
        test::post_key(p.form, c.key, true);
        test::post_key(p.form, c.key, false);
        p.passes(5);
        EXPECT_EQ(c.scroll, before + 1);
    }
    // A tapped Esc asks once.
    test::post_key(p.form, Qt::Key_Escape, true);
    test::post_key(p.form, Qt::Key_Escape, false);
    p.passes(5);
    EXPECT_EQ(questions(), 1);
}

TEST_F(KeyboardFixture, StampKeysActOncePerPressAndWinOverTheTable)
{
    struct Case {
        const char* what;
        std::vector<Held> keys;
        const char* code;
        const char* still_held;  // at the next poll
    };
    const Case cases[] = {
        {"H", {{Qt::Key_H}}, "FLH", ""},
        {"V", {{Qt::Key_V}}, "FLV", ""},
        {"R", {{Qt::Key_R}}, "RCW", ""},
        {"Shift+R", {{Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_R, Qt::ShiftModifier}}, "RCC", ""},
        {"H with an arrow held", {{Qt::Key_Left}, {Qt::Key_H}}, "FLH", "4"},
        {"R with Ctrl", {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_R, Qt::ControlModifier}}, "4", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hold(c.keys, true);
        input::poll_keyboard(p.state);
        EXPECT_EQ(p.state.pending_command, c.code);
        // Still held: the turn does not repeat, the table's keys do.
        input::poll_keyboard(p.state);
        EXPECT_EQ(p.state.pending_command, c.still_held);
        hold(c.keys, false);
        input::poll_keyboard(p.state);
    }

    // Two pressed at once: one now, the other at the next poll.
    hold({{Qt::Key_H}, {Qt::Key_V}}, true);
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "FLH");
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "FLV");
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "");
    hold({{Qt::Key_H}, {Qt::Key_V}}, false);

    // Held with Ctrl, R makes no turn when Ctrl goes up first.
    hold({{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_R, Qt::ControlModifier}}, true);
    input::poll_keyboard(p.state);
    test::send_key(p.form, Qt::Key_Control, false);
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "");
    test::send_key(p.form, Qt::Key_R, false);
}

TEST(CtrlChords, ActOnceAndLeaveTheEditViewWhereItWasWhenCtrlWentDown)
{
    test::Program p;
    test::write_chip_sheet_bmp(p.work_dir.file("e.bmp"), 1024, 1024);
    test::write_bytes(p.work_dir.file("QLX.INI"), "END,\"" + p.work_dir.file("e.bmp") + "\"\r\n");
    p.start();
    test::activate(p.form);
    // Two steps to take back and forth.
    for (const char* code : {"NEW", "COP"}) {
        p.state.pending_command = code;
        editor::dispatch_command(p.state);
    }
    p.dialogs().answer_file(p.work_dir.file("saved.bmp"));

    const auto ctrl = Qt::ControlModifier;
    const auto ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char* what;
        std::vector<Held> chord;
        std::size_t undo_count;  // after the chord
    };
    const Case cases[] = {
        {"Ctrl+Z undoes", {{Qt::Key_Z, ctrl}}, 1},
        {"Ctrl+Shift+Z redoes", {{Qt::Key_Shift, ctrl_shift}, {Qt::Key_Z, ctrl_shift}}, 2},
        {"Ctrl+Z again", {{Qt::Key_Z, ctrl}}, 1},
        {"Ctrl+Y redoes", {{Qt::Key_Y, ctrl}}, 2},
        {"Ctrl+S saves", {{Qt::Key_S, ctrl}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.state.edit_scroll_x = 10;
        // Ctrl alone scrolls left one chip per pass.
        test::send_key(p.form, Qt::Key_Control, true, ctrl);
        p.passes(3);
        EXPECT_EQ(p.state.edit_scroll_x, 7);
        // The chord: back to 10 at once, and there while Ctrl stays down.
        for (const Held& k : c.chord)
            test::send_key(p.form, k.key, true, k.modifiers);
        p.pass();
        EXPECT_EQ(p.state.edit_scroll_x, 10);
        EXPECT_EQ(p.state.hscroll1->position(), 10);
        EXPECT_EQ(p.form.pixel(8 + 5, 8 + 5), p.state.edit_bitmap.pixel(320 + 5, 5) & 0xFFFFFFu);
        p.passes(3);
        for (const Held& k : c.chord)
            test::send_key(p.form, k.key, false, k.modifiers);
        p.passes(3);
        EXPECT_EQ(p.state.edit_scroll_x, 10);
        // Acted once, however long held.
        EXPECT_EQ(p.state.edit_history.undo_count(), c.undo_count);
        // Released and pressed again, Ctrl scrolls again.
        test::send_key(p.form, Qt::Key_Control, false);
        p.pass();
        test::send_key(p.form, Qt::Key_Control, true, ctrl);
        p.pass();
        EXPECT_EQ(p.state.edit_scroll_x, 9);
        test::send_key(p.form, Qt::Key_Control, false);
        p.pass();
    }
    // Ctrl+S asked for the name as the save button does, once, and saved under it.
    ASSERT_EQ(p.dialogs().calls.size(), 1u);
    EXPECT_EQ(p.dialogs().calls[0].kind, Kind::SaveFile);
    EXPECT_EQ(p.dialogs().calls[0].title, "編集ファイルの保存");
    EXPECT_EQ(p.dialogs().calls[0].proposed_name, "e.bmp");
    EXPECT_EQ(p.state.edit_file_name, p.work_dir.file("saved.bmp"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(p.work_dir.file("saved.bmp"))));
}

}  // namespace
