#pragma once
#include "editor/editor_state.h"

namespace platform {
class Form;
}

namespace input {

// Binds the thirteen handlers to the control events of the main window, and
// the handler of files dropped on it.
void bind_control_handlers(editor::EditorState& state, platform::Form& form);

// Runs the control events that waited while the program was busy, as the
// loop's entry does before it drops their commands. Those whose handler would
// open a box (a file dialog, the size menu) or load a dropped file are not
// run there, where the answer would be dropped with the command: they stay
// queued for the passes that follow.
void run_waiting_events(platform::Form& form);

}  // namespace input
