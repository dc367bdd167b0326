/*
 * Checks how Qt key events become the keys that polling code sees as down. The mapping from key
 * code and modifiers is tried alone, then KeyState is fed hand-made events, then a real Form
 * receives them through Qt. In KeyState the order of record, down and pause_begins decides when a
 * tapped key goes up, so the order of calls in these tests is part of what they check. The Form
 * tests need an active window and run with the pause turned off.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include "app/main_form_description.h"
#include "platform/window/form.h"
#include "platform/window/key_state.h"
#include "support/program.h"

namespace {

using platform::Key;

// The keypad and Num Lock cases, and keys that must not map: what a plain
// switch over the key codes would get wrong.
TEST(KeyMapping, ToolkitKeysBecomeThePolledKeys)
{
    struct Case {
        const char* what;
        int qt_key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Key> expected;
    };
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Qt gives a keypad key the same code as its twin elsewhere, so only KeypadModifier tells
    // keypad 2 (Keypad2) from the 2 of the main block (no polled key). With Num Lock off the same
    // keypad key arrives as Key_Down and becomes Down. Ctrl and Shift must not change the result,
    // and nullopt stands for a key that is not polled.
    const Case cases[] = {
        {"keypad Down (Num Lock off)", Qt::Key_Down, keypad, Key::Down},
        {"keypad Left", Qt::Key_Left, keypad, Key::Left},
        {"keypad Enter", Qt::Key_Enter, keypad, Key::Enter},
        {"keypad 2", Qt::Key_2, keypad, Key::Keypad2},
        {"keypad 4", Qt::Key_4, keypad, Key::Keypad4},
        {"keypad 6", Qt::Key_6, keypad, Key::Keypad6},
        {"keypad 8", Qt::Key_8, keypad, Key::Keypad8},
        {"digit 2 of the main block", Qt::Key_2, none, std::nullopt},
        {"keypad 5", Qt::Key_5, keypad, std::nullopt},
        {"X with Ctrl", Qt::Key_X, Qt::ControlModifier, Key::X},
        {"W with Shift", Qt::Key_W, Qt::ShiftModifier, Key::W},
        {"keypad Page Down", Qt::Key_PageDown, keypad, Key::PageDown},
        {"keypad Home", Qt::Key_Home, keypad, Key::Home},
        {"Tab", Qt::Key_Tab, none, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::key_for_event(c.qt_key, c.modifiers), c.expected);
    }
}

TEST(KeyState, AReleaseMatchesItsPressThroughANumLockChange)
{
    platform::KeyState keys(false);
    const auto send = [&keys](QEvent::Type type, int key, quint32 scan_code) {
        // The scan code names the physical key, so it stays the same when Num Lock changes the key
        // code between press and release.
        const QKeyEvent event(type, key, Qt::KeypadModifier, scan_code, 0, 0);
        keys.record(event);
    };
    send(QEvent::KeyPress, Qt::Key_2, 88);
    EXPECT_TRUE(keys.down(Key::Keypad2));
    // Mapped by its own code this release would mean Down and leave Keypad2 held for good. Scan
    // code 88 ties it to the earlier press of Key_2, so Keypad2 goes up and Down is left
    // untouched.
    send(QEvent::KeyRelease, Qt::Key_Down, 88);  // Num Lock went off meanwhile
    EXPECT_FALSE(keys.down(Key::Keypad2));
    EXPECT_FALSE(keys.down(Key::Down));
}

// Events for a KeyState of its own, without a window.
struct Keys {
    platform::KeyState state{false};

    void send(QEvent::Type type, int key, bool main_window_has_keyboard = true)
    {
        // This constructor leaves the native scan code at 0 for every key, so the keys in these
        // tests can only be told apart by their key codes.
        const QKeyEvent event(type, key, Qt::NoModifier);
        state.record(event, main_window_has_keyboard);
    }
    void tap(int key)
    {
        send(QEvent::KeyPress, key);
        send(QEvent::KeyRelease, key);
    }
};

TEST(KeyState, ATapIsDownUntilThePauseAfterItWasAsked)
{
    Keys keys;
    EXPECT_FALSE(keys.state.any_down());
    keys.tap(Qt::Key_D);
    // The tap is already over, but no call of down has seen it yet, so this pause must not clear
    // it. Otherwise a quick tap between two polls would be lost.
    keys.state.pause_begins();  // a pass that did not poll the keys
    EXPECT_TRUE(keys.state.any_down()) << "a tap not yet asked about";
    EXPECT_TRUE(keys.state.down(Key::D));
    EXPECT_TRUE(keys.state.down(Key::D)) << "asked twice in one poll";
    // Now D has been asked about, so the pause ends the tap. Asking alone does not: the second
    // down above still had to answer true, since one poll may test a key in several places.
    keys.state.pause_begins();
    EXPECT_FALSE(keys.state.down(Key::D));
    EXPECT_FALSE(keys.state.any_down());

    // Held when asked, a key is up at its release.
    keys.send(QEvent::KeyPress, Qt::Key_D);
    EXPECT_TRUE(keys.state.down(Key::D));
    // The poll has already seen this press, so there is nothing to keep for later and the key goes
    // up without waiting for a pause.
    keys.send(QEvent::KeyRelease, Qt::Key_D);
    EXPECT_FALSE(keys.state.down(Key::D));

    // A chord tapped between two polls: both keys down in the next one.
    keys.send(QEvent::KeyPress, Qt::Key_Control);
    keys.tap(Qt::Key_Z);
    keys.send(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_TRUE(keys.state.down(Key::Control));
    EXPECT_TRUE(keys.state.down(Key::Z));
    keys.state.pause_begins();
    EXPECT_FALSE(keys.state.down(Key::Control));
    EXPECT_FALSE(keys.state.down(Key::Z));
}

TEST(KeyState, AKeyThatWentDownInABoxIsUpUntilItIsReleased)
{
    Keys keys;
    keys.send(QEvent::KeyPress, Qt::Key_Right);
    // The last argument says that the main window lacks the keyboard, so this press belongs to the
    // box. Right, pressed earlier with the default true, stays down beside it.
    keys.send(QEvent::KeyPress, Qt::Key_Escape, false);
    keys.send(QEvent::KeyPress, Qt::Key_Left, false);
    EXPECT_TRUE(keys.state.down(Key::Right)) << "held before the box";
    EXPECT_FALSE(keys.state.down(Key::Escape));
    EXPECT_FALSE(keys.state.down(Key::Left));
    // A pause ends a tap, but it does not hand a key over from the box. Escape is still physically
    // held here and needs a release first.
    keys.state.pause_begins();
    EXPECT_FALSE(keys.state.down(Key::Escape)) << "still the box's after it closed";

    // Released wherever, the key is the main window's again at its next press.
    keys.send(QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_FALSE(keys.state.down(Key::Escape));
    keys.send(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(keys.state.down(Key::Escape));
    // A key held before the box and released in it is up.
    keys.send(QEvent::KeyRelease, Qt::Key_Right, false);
    EXPECT_FALSE(keys.state.down(Key::Right));
}

// Gives each test a fresh Form with the main form's controls. A failed assertion in SetUp skips
// the test body, so no test runs its key checks on an inactive window.
struct FormKeys : ::testing::Test {
    platform::Form form{app::main_form_description()};

    void SetUp() override
    {
        form.set_pause_enabled(false);
        test::activate(form);
        ASSERT_TRUE(form.is_active_window());
    }
};

TEST_F(FormKeys, AutoRepeatNeitherPressesNorReleases)
{
    test::send_key(form, Qt::Key_Right, true);
    EXPECT_TRUE(form.key_down(Key::Right));
    // A held key repeats as a release and a press, both flagged as auto-repeat. Taking this
    // release at face value would make the key flicker up while the finger is still on it.
    test::send_key(form, Qt::Key_Right, false, Qt::NoModifier, true);
    test::send_key(form, Qt::Key_Right, true, Qt::NoModifier, true);
    EXPECT_TRUE(form.key_down(Key::Right));
    // A repeat with no first press before it does not count as a press either.
    test::send_key(form, Qt::Key_Left, true, Qt::NoModifier, true);
    EXPECT_FALSE(form.key_down(Key::Left));
    test::send_key(form, Qt::Key_Right, false);
    EXPECT_FALSE(form.key_down(Key::Right));
}

TEST_F(FormKeys, LosingTheActiveWindowReleasesEveryKey)
{
    test::send_key(form, Qt::Key_Down, true);
    test::send_key(form, Qt::Key_8, true, Qt::KeypadModifier);
    ASSERT_TRUE(form.key_down(Key::Down));
    ASSERT_TRUE(form.key_down(Key::Keypad8));
    // Named so that the other window stays in front until the end of the test. No release events
    // are sent, so the keys can only go up because the form lost its active state.
    const test::OtherWindowInFront other;
    EXPECT_FALSE(form.is_active_window());
    EXPECT_FALSE(form.key_down(Key::Down));
    EXPECT_FALSE(form.key_down(Key::Keypad8));
}

TEST_F(FormKeys, KeysAreSeenWhileAControlHasTheFocus)
{
    auto* button = static_cast<QPushButton*>(form.control("BUTTON89").widget());
    button->setFocus(Qt::TabFocusReason);
    // Without the focus on the button the checks below would pass without testing anything.
    ASSERT_EQ(QApplication::focusWidget(), button);
    test::send_key(form, Qt::Key_W, true);
    EXPECT_TRUE(form.key_down(Key::W));
    test::send_key(form, Qt::Key_W, false);
    EXPECT_FALSE(form.key_down(Key::W));

    // A focused scroll bar does not move by the polled keys.
    platform::ScrollBar& hscroll1 = form.scroll_bar("HSCROLL1");
    hscroll1.set_range(0, 10);
    // 4 lies inside the range 0 to 10, so a step or page in either direction would show up instead
    // of being clamped at an end.
    hscroll1.set_position(4);
    hscroll1.widget()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), hscroll1.widget());
    test::send_key(form, Qt::Key_Right, true);
    EXPECT_TRUE(form.key_down(Key::Right));
    test::send_key(form, Qt::Key_Right, false);
    test::send_key(form, Qt::Key_PageDown, true);
    test::send_key(form, Qt::Key_PageDown, false);
    EXPECT_EQ(hscroll1.position(), 4);
    // The scroll bar must not queue an event for the form either.
    EXPECT_FALSE(form.event_waiting());
}

TEST_F(FormKeys, KeysPressedInAModalBoxStayWithItAndKeysHeldBeforeStayDown)
{
    // Both seen down by a poll, which then asks.
    test::send_key(form, Qt::Key_Escape, true);
    test::send_key(form, Qt::Key_Down, true);
    // Asking here matters: a key already seen down goes up directly at its release, while an
    // unseen tap would still be reported after the box.
    ASSERT_TRUE(form.key_down(Key::Escape));
    ASSERT_TRUE(form.key_down(Key::Down));
    // In the box: Esc repeats, Down goes up, Left goes down, then No.
    QTimer::singleShot(30, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        const auto send = [box](QEvent::Type type, int key, bool repeat) {
            QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
            QApplication::sendEvent(box, &event);
        };
        send(QEvent::KeyRelease, Qt::Key_Escape, true);
        send(QEvent::KeyPress, Qt::Key_Escape, true);
        send(QEvent::KeyRelease, Qt::Key_Down, false);
        send(QEvent::KeyPress, Qt::Key_Left, false);
        // Closes the box, which lets ask_yes_no return. It comes last because the events above
        // need the box to be open.
        static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(form.ask_yes_no("確認", "終了しますか？"), platform::Answer::No);
    EXPECT_TRUE(form.key_down(Key::Escape)) << "held through the box";
    EXPECT_FALSE(form.key_down(Key::Down)) << "released in the box";
    EXPECT_FALSE(form.key_down(Key::Left)) << "pressed in the box";
}

}  // namespace
