#pragma once
// Whether one of the polled keys is physically down at the moment of asking.
// Under X11 the server's keymap answers; elsewhere (Wayland, offscreen) a
// state built from the key events that the application sees.
#include <Qt>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/keys.h"

class QKeyEvent;

namespace platform {

// The polled key that a toolkit key event stands for, if any. Keypad digits
// count only with the keypad modifier; the keypad's arrow and paging keys
// act as the main ones.
std::optional<Key> key_for_event(int qt_key, Qt::KeyboardModifiers modifiers);

class KeyState {
public:
    // Asks the X server when the application runs on it (and prefer_server is
    // set); otherwise records events.
    explicit KeyState(bool prefer_server = true);
    ~KeyState();
    KeyState(const KeyState&) = delete;
    KeyState& operator=(const KeyState&) = delete;

    bool down(Key key) const;

    // Event-built state: presses and releases, auto-repeat ignored.
    void record(const QKeyEvent& event);
    void release_all();

private:
    struct ServerKeymap;
    std::unique_ptr<ServerKeymap> server_;
    std::array<bool, key_count> held_{};
    // What each physical key (scan code, or the toolkit key without one) went
    // down as, so that its release matches even if Num Lock changed meanwhile.
    std::map<std::uint64_t, Key> pressed_as_;
};

}  // namespace platform
