#pragma once
#include "editor/editor_state.h"

namespace platform {
class Form;
}

namespace input {

// Binds the thirteen handlers to the control events of the main window, and
// the handler of files dropped on it.
void bind_control_handlers(editor::EditorState& state, platform::Form& form);

}  // namespace input
