#pragma once
#include "editor/editor_state.h"

namespace app {

// Asks whether to end; "9" in pending_command when the answer is yes. The
// settings file is written whatever the answer.
void exit_confirmation(editor::EditorState& state);

}  // namespace app
