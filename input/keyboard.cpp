#include "input/keyboard.h"

#include <array>
#include <optional>
#include <string_view>

#include "app/exit_confirmation.h"
#include "editor/commands.h"
#include "platform/window/form.h"

namespace input {

namespace {

namespace command = editor::command;

struct KeyRow {
    platform::Key key;
    std::string_view code;  // empty: Esc, which asks whether to end instead
};

// Examined in this order; when several keys are down the last one wins.
constexpr std::array<KeyRow, 20> key_table{{
    {platform::Key::Down, command::scroll_edit_down},
    {platform::Key::Left, command::scroll_edit_left},
    {platform::Key::Right, command::scroll_edit_right},
    {platform::Key::Up, command::scroll_edit_up},
    {platform::Key::Space, command::key_space_enter},
    {platform::Key::Enter, command::key_space_enter},
    {platform::Key::Escape, {}},
    {platform::Key::Control, command::scroll_edit_left},
    {platform::Key::Keypad2, command::scroll_material_down},
    {platform::Key::Keypad4, command::scroll_material_left},
    {platform::Key::Keypad6, command::scroll_material_right},
    {platform::Key::Keypad8, command::scroll_material_up},
    {platform::Key::X, command::scroll_material_down},
    {platform::Key::A, command::scroll_material_left},
    {platform::Key::D, command::scroll_material_right},
    {platform::Key::W, command::scroll_material_up},
    {platform::Key::PageUp, command::key_page_up},
    {platform::Key::PageDown, command::key_page_down},
    {platform::Key::End, command::key_end},
    {platform::Key::Home, command::key_home},
}};

// The command of a chord.
std::string_view chord_code(const platform::CtrlChord& chord)
{
    if (chord.wheel != 0)
        return chord.wheel > 0 ? command::zoom_in : command::zoom_out;
    switch (chord.key) {
    case platform::Key::Z:
        return chord.shift ? command::redo : command::undo;
    case platform::Key::Y:
        return command::redo;
    case platform::Key::S:
        return chord.shift ? command::save_as_key : command::save_key;
    case platform::Key::N:
        return command::new_sheet_key;
    case platform::Key::R:
        return command::canvas_size_key;
    case platform::Key::Equal:
    case platform::Key::Plus:
        return command::zoom_in;
    case platform::Key::Minus:
        return command::zoom_out;
    case platform::Key::Digit0:
        return command::zoom_reset;
    default:
        return {};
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
    input::KeyboardPollState& keys = state.keyboard;
    if ((ctrl_down || chord) && !keys.ctrl_held) {
        keys.ctrl_held = true;
        keys.ctrl_origin_x = state.edit_scroll_x;
        keys.ctrl_origin_y = state.edit_scroll_y;
    }
    if (chord) {
        state.pending_command = chord_code(*chord);
        keys.ctrl_chord_made = true;
    }
    if (!ctrl_down)
        keys.ctrl_released();
}

struct StampKey {
    platform::Key key;
    unsigned bit;
};
constexpr std::array<StampKey, 5> stamp_keys{{{platform::Key::H, 1},
                                              {platform::Key::V, 2},
                                              {platform::Key::R, 4},
                                              {platform::Key::O, 8},
                                              {platform::Key::G, 16}}};

// H, V and R flip and turn the stamp once when they are pressed, O switches
// whether stamps go over the sheet, and G shows or hides the grid. One acts
// per poll; another pressed at the same moment acts at the next. Held with
// Ctrl they do nothing, also once Ctrl is released.
void read_stamp_keys(editor::EditorState& state, const platform::Form& form, bool ctrl_down)
{
    unsigned down = 0;
    for (const StampKey& k : stamp_keys)
        if (form.key_down(k.key))
            down |= k.bit;
    unsigned& held = state.keyboard.stamp_keys_held;
    if (ctrl_down) {
        held = down;
        return;
    }
    held &= down;
    for (const StampKey& k : stamp_keys) {
        if ((down & k.bit) == 0 || (held & k.bit) != 0)
            continue;
        held |= k.bit;
        if (k.key == platform::Key::H)
            state.pending_command = command::flip_stamp_left_right;
        else if (k.key == platform::Key::V)
            state.pending_command = command::flip_stamp_top_bottom;
        else if (k.key == platform::Key::O)
            state.pending_command = command::switch_stamp_mode;
        else if (k.key == platform::Key::G)
            state.pending_command = command::toggle_grid;
        else
            state.pending_command = form.key_down(platform::Key::Shift) ? command::turn_stamp_counter_clockwise
                                                                        : command::turn_stamp_clockwise;
        return;
    }
}

// F fills the area under the pointer when it is released, unless the left
// button was pressed while it was held (that click or drag was the fill) or
// Ctrl was down meanwhile. The request stays until the dispatch takes it.
void read_fill_key(editor::EditorState& state, bool down, bool ctrl_down)
{
    editor::ChipTools& tools = state.tools;
    if (down) {
        if (!tools.fill_key_held) {
            tools.fill_key_held = true;
            tools.fill_key_spent = false;
        }
        tools.fill_key_spent = tools.fill_key_spent || ctrl_down;
        return;
    }
    if (!tools.fill_key_held)
        return;
    tools.fill_key_held = false;
    if (tools.fill_key_spent || ctrl_down)
        return;
    tools.fill_request = {editor::FillRequest::Kind::AtPointer, 0, 0, 0, 0};
    state.pending_command = command::fill;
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
        state.keyboard.forget_keys();
        state.tools.fill_key_held = false;
        return;
    }
    if (!form.any_key_down()) {
        // What the reads below come to with every key up, without asking
        // for each (most passes): no key command, no stamp key held, and a
        // chord typed and released within the pass still counts.
        state.keyboard.stamp_keys_held = 0;
        read_fill_key(state, false, false);
        read_chord(state, form, false);
        return;
    }
    bool ctrl_down = false;
    for (const KeyRow& row : key_table) {
        if (!form.key_down(row.key)) {
            continue;
        }
        if (row.code.empty()) {
            // The keys after Esc are not read in this poll.
            app::exit_confirmation(state);
            return;
        }
        if (row.key == platform::Key::Control) {
            ctrl_down = true;
            // After a chord, Ctrl no longer scrolls until it is released.
            if (state.keyboard.ctrl_chord_made)
                continue;
        }
        state.pending_command = row.code;
    }
    read_fill_key(state, form.key_down(platform::Key::F), ctrl_down);
    read_stamp_keys(state, form, ctrl_down);
    read_chord(state, form, ctrl_down);
}

}  // namespace input
