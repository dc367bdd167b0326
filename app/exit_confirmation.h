#pragma once
#include "editor/editor_state.h"

namespace app {

inline constexpr const char* exit_question = "終了します、よろしいですか？";

// Asks whether to end; "9" in pending_command when the answer is yes. The
// settings file is written whatever the answer.
void exit_confirmation(editor::EditorState& state);

// The same question when the window's close box was pressed with unsaved
// changes: true to end. The settings file is not written, as for any close.
bool close_confirmation(editor::EditorState& state);

}  // namespace app
