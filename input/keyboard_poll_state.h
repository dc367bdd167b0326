#pragma once
// What the keyboard poll remembers from one poll to the next, so that Ctrl's
// chords and the stamp's keys act once per press.
#include <cstdint>

namespace input {

struct KeyboardPollState {
    // Whether Ctrl was down at the last poll that read the keys, the edit
    // scroll position when it went down, and whether a chord was made since
    // (then Ctrl no longer scrolls).
    bool ctrl_held = false;
    std::int16_t ctrl_origin_x = 0;
    std::int16_t ctrl_origin_y = 0;
    bool ctrl_chord_made = false;
    // The keys that flip and turn the stamp (H, V, R) and the grid's key (G)
    // held at the last poll that read them, one bit each.
    unsigned stamp_keys_held = 0;

    // Ctrl is up: the next press starts anew.
    void ctrl_released()
    {
        ctrl_held = false;
        ctrl_chord_made = false;
    }
    // Keys were not read (another window had them): every key held meanwhile
    // counts as pressed anew.
    void forget_keys()
    {
        ctrl_released();
        stamp_keys_held = 0;
    }
};

}  // namespace input
