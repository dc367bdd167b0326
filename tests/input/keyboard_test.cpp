#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "input/keyboard.h"
#include "platform/dialogs.h"
#include "platform/form.h"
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

}  // namespace
