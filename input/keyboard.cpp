#include "input/keyboard.h"

#include <array>
#include <optional>

#include "app/exit_confirmation.h"
#include "platform/window/form.h"

namespace input {

namespace {

struct KeyRow {
    platform::Key key;
    const char* code;  // nullptr: Esc, which asks whether to end instead
};

// Examined in this order; when several keys are down the last one wins.
constexpr std::array<KeyRow, 20> key_table{{
    {platform::Key::Down, "2"},       {platform::Key::Left, "4"},    {platform::Key::Right, "6"},
    {platform::Key::Up, "8"},         {platform::Key::Space, "1"},   {platform::Key::Enter, "1"},
    {platform::Key::Escape, nullptr}, {platform::Key::Control, "4"}, {platform::Key::Keypad2, "X"},
    {platform::Key::Keypad4, "A"},    {platform::Key::Keypad6, "D"}, {platform::Key::Keypad8, "W"},
    {platform::Key::X, "X"},          {platform::Key::A, "A"},       {platform::Key::D, "D"},
    {platform::Key::W, "W"},          {platform::Key::PageUp, "7"},  {platform::Key::PageDown, "3"},
    {platform::Key::End, "5"},        {platform::Key::Home, "0"},
}};

// The command of a chord.
const char* chord_code(const platform::CtrlChord& chord)
{
    switch (chord.key) {
    case platform::Key::Z:
        return chord.shift ? "RED" : "UND";
    case platform::Key::Y:
        return "RED";
    case platform::Key::S:
        return chord.shift ? "KSA" : "KSV";
    case platform::Key::N:
        return "KNW";
    case platform::Key::R:
        return "KRS";
    default:
        return "";
    }
}

// Ctrl chords act once for each press of their letter, not in every poll
// while held, and win over the keys of the table. Presses are taken from the
// window one per poll, in the order they were made, also when Ctrl is up
// again by now: a chord typed within one pass still counts. The edit scroll
// position is noted when Ctrl goes down, for the chord's command to return to.
void read_chord(editor::EditorState& state, platform::Form& form, bool ctrl_down)
{
    const std::optional<platform::CtrlChord> chord = form.take_ctrl_chord();
    if ((ctrl_down || chord) && !state.ctrl_held) {
        state.ctrl_held = true;
        state.ctrl_origin_x = state.edit_scroll_x;
        state.ctrl_origin_y = state.edit_scroll_y;
    }
    if (chord) {
        state.pending_command = chord_code(*chord);
        state.ctrl_chord_made = true;
    }
    if (!ctrl_down) {
        state.ctrl_held = false;
        state.ctrl_chord_made = false;
    }
}

struct StampKey {
    platform::Key key;
    unsigned bit;
};
constexpr std::array<StampKey, 3> stamp_keys{{{platform::Key::H, 1}, {platform::Key::V, 2}, {platform::Key::R, 4}}};

// H, V and R flip and turn the stamp once when they are pressed. One acts
// per poll; another pressed at the same moment acts at the next. Held with
// Ctrl they make no turn, also once Ctrl is released.
void read_stamp_keys(editor::EditorState& state, const platform::Form& form, bool ctrl_down)
{
    unsigned down = 0;
    for (const StampKey& k : stamp_keys)
        if (form.key_down(k.key))
            down |= k.bit;
    if (ctrl_down) {
        state.stamp_keys_held = down;
        return;
    }
    state.stamp_keys_held &= down;
    for (const StampKey& k : stamp_keys) {
        if ((down & k.bit) == 0 || (state.stamp_keys_held & k.bit) != 0)
            continue;
        state.stamp_keys_held |= k.bit;
        if (k.key == platform::Key::H)
            state.pending_command = "FLH";
        else if (k.key == platform::Key::V)
            state.pending_command = "FLV";
        else
            state.pending_command = form.key_down(platform::Key::Shift) ? "RCC" : "RCW";
        return;
    }
}

}  // namespace

void poll_keyboard(editor::EditorState& state)
{
    // Emptied even when no key is read, so nothing from the previous pass survives.
    state.pending_command.clear();
    platform::Form& form = *state.main_form;
    if (!form.is_active_window()) {
        // A Ctrl held meanwhile counts as pressed anew once keys are read
        // again, and so do the stamp's keys.
        state.ctrl_held = false;
        state.ctrl_chord_made = false;
        state.stamp_keys_held = 0;
        return;
    }
    bool ctrl_down = false;
    for (const KeyRow& row : key_table) {
        if (!form.key_down(row.key)) {
            continue;
        }
        if (row.code == nullptr) {
            // The keys after Esc are not read in this poll.
            app::exit_confirmation(state);
            return;
        }
        if (row.key == platform::Key::Control) {
            ctrl_down = true;
            // After a chord, Ctrl no longer scrolls until it is released.
            if (state.ctrl_chord_made)
                continue;
        }
        state.pending_command = row.code;
    }
    read_stamp_keys(state, form, ctrl_down);
    read_chord(state, form, ctrl_down);
}

}  // namespace input
