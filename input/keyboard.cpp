#include "input/keyboard.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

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

// The chord of the keys held with Ctrl: its code, or empty.
std::string_view chord_code(const platform::Form& form)
{
    if (form.key_down(platform::Key::Z))
        return form.key_down(platform::Key::Shift) ? command::redo : command::undo;
    if (form.key_down(platform::Key::Y))
        return command::redo;
    if (form.key_down(platform::Key::S))
        return command::save_key;
    return {};
}

// Ctrl chords act once when they are pressed, not in every poll while held,
// and win over the keys of the table. The edit scroll position is noted when
// Ctrl goes down, for the chord's command to return to.
void read_chord(editor::EditorState& state, const platform::Form& form, bool ctrl_down)
{
    if (!ctrl_down) {
        state.ctrl_held = false;
        state.ctrl_chord_made = false;
        state.ctrl_chord.clear();
        return;
    }
    if (!state.ctrl_held) {
        state.ctrl_held = true;
        state.ctrl_origin_x = state.edit_scroll_x;
        state.ctrl_origin_y = state.edit_scroll_y;
    }
    std::string chord(chord_code(form));
    if (!chord.empty() && chord != state.ctrl_chord) {
        state.pending_command = chord;
        state.ctrl_chord_made = true;
    }
    state.ctrl_chord = std::move(chord);
}

}  // namespace

void poll_keyboard(editor::EditorState& state)
{
    // Emptied even when no key is read, so nothing from the previous pass survives.
    state.pending_command.clear();
    const platform::Form& form = *state.main_form;
    if (!form.is_active_window()) {
        // A Ctrl held meanwhile counts as pressed anew once keys are read again.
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
            if (state.ctrl_chord_made)
                continue;
        }
        state.pending_command = row.code;
    }
    read_chord(state, form, ctrl_down);
}

}  // namespace input
