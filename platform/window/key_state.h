#pragma once
// Whether one of the polled keys is down, built from the key events that the
// application sees. Under X11 the server's keymap is asked once whenever the
// keyboard comes back to the main window, the one moment the events cannot
// tell which keys are held.
#include <Qt>
#include <QtGlobal>

#include <bitset>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/window/keys.h"

class QKeyEvent;

namespace platform {

// The polled key that a toolkit key event stands for, if any. Keypad digits
// count only with the keypad modifier; the keypad's arrow and paging keys
// act as the main ones.
std::optional<Key> key_for_event(int qt_key, Qt::KeyboardModifiers modifiers);

class KeyState {
public:
    // Asks the X server for its keymap when the keyboard comes back, if the
    // application runs on it (and prefer_server is set).
    explicit KeyState(bool prefer_server = true);
    ~KeyState();
    KeyState(const KeyState&) = delete;
    KeyState& operator=(const KeyState&) = delete;

    // Down while held; a press released before anyone asked still counts as
    // down once, until the next pause begins.
    bool down(Key key) const;
    // Whether down() could say yes for any key: false when none is held
    // and no press waits to be reported.
    bool any_down() const;
    // The presses of Z, Y, S, N and R made while Ctrl was down, oldest first, one
    // per call: a chord typed faster than the keys are polled (a macro key
    // presses and releases all of it within a millisecond) is neither lost
    // nor merged with the next.
    std::optional<CtrlChord> take_chord();
    bool chord_waiting() const { return !chords_.empty(); }
    // Notches of the wheel turned with Ctrl down, each a chord of its own
    // (positive away from the user).
    void add_wheel_chord(int notches);

    // Presses and releases, auto-repeat ignored. A key that goes down while
    // the main window does not have the keyboard (a modal box has it) belongs
    // to that box: it is not down here, also after the box closed, until it
    // is released.
    void record(const QKeyEvent& event, bool main_window_has_keyboard = true);
    // The keyboard came back to the main window: keys released elsewhere
    // meanwhile go up, keys pressed in another application count as down.
    // Only the X server can tell; elsewhere the recorded state stands.
    void keyboard_returned();
    void release_all();
    // A pass's pause begins: presses already reported are no longer held
    // down for it.
    void pause_begins();

private:
    bool held(Key key) const;
    void released(Key key);

    struct ServerKeymap;
    std::unique_ptr<ServerKeymap> server_;
    // What each physical key (scan code, or the toolkit key without one) went
    // down as, so that its release matches even if Num Lock changed meanwhile.
    std::map<std::uint64_t, Key> pressed_as_;
    // Physical keys that went down while a box had the keyboard.
    std::set<std::uint64_t> belongs_to_box_;
    std::deque<CtrlChord> chords_;
    // Bit sets, so that the checks made in every pass (any key down, the
    // pause's clearing of reported presses) are a word or two.
    std::bitset<key_count> tapped_;
    mutable std::bitset<key_count> reported_;
};

}  // namespace platform
