#include "input/keyboard.h"

#include <array>

#include "app/exit_confirmation.h"
#include "platform/form.h"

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

}  // namespace

void poll_keyboard(editor::EditorState& state)
{
    // Emptied even when no key is read, so nothing from the previous pass survives.
    state.pending_command.clear();
    const platform::Form& form = *state.main_form;
    if (!form.is_active_window()) {
        return;
    }
    for (const KeyRow& row : key_table) {
        if (!form.key_down(row.key)) {
            continue;
        }
        if (row.code == nullptr) {
            // The keys after Esc are not read in this poll.
            app::exit_confirmation(state);
            return;
        }
        state.pending_command = row.code;
    }
}

}  // namespace input
