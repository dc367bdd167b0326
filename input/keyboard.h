#pragma once
#include "editor/editor_state.h"

namespace input {

// Reads the twenty keys in table order into pending_command; Esc runs the
// exit confirmation instead and ends the poll. F's release (a fill), the
// keys that flip and turn the stamp or switch its mode, and Ctrl's chords,
// each acting once per press, win over them.
void poll_keyboard(editor::EditorState& state);

}  // namespace input
