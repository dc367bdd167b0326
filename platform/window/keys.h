#pragma once
// The keys that the program polls and the pointer position it reads: the
// vocabulary of the input state, apart from the toolkit that records it.
#include <cstddef>
#include <cstdint>

namespace platform {

// The keys that the program polls. Z, Y, S, N, R, =, +, - and 0 and Shift
// are read for Ctrl's chords; H, V and R flip and turn the stamp, and Shift
// also makes painting composite or replace. F fills, E erases, O switches
// whether stamps go over the sheet; G shows and hides the chip grid.
enum class Key {
    Down,
    Left,
    Right,
    Up,
    Space,
    Enter,
    Escape,
    Control,
    Keypad2,
    Keypad4,
    Keypad6,
    Keypad8,
    X,
    A,
    D,
    W,
    PageUp,
    PageDown,
    End,
    Home,
    Z,
    Y,
    S,
    N,
    H,
    V,
    R,
    F,
    E,
    O,
    G,
    Equal,
    Plus,
    Minus,
    Digit0,
    Shift,
};

inline constexpr std::size_t key_count = static_cast<std::size_t>(Key::Shift) + 1;

struct PointerPosition {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// A place the pointer was reported at while the left button was held; press
// marks the place where the button went down, the first of a stroke.
struct StrokePoint {
    PointerPosition at;
    bool press = false;
};

// A press of Z, Y, S, N, R, =, +, - or 0 while Ctrl was down, and whether
// Shift was down too; or a turn of the wheel over the window with Ctrl down,
// one notch away from the user (wheel 1) or towards (-1), the key then Control.
struct CtrlChord {
    Key key = Key::Z;
    bool shift = false;
    int wheel = 0;
};

}  // namespace platform
