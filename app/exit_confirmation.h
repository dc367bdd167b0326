#pragma once
#include "editor/editor_state.h"
#include "platform/window/translation.h"

namespace app {

inline constexpr const char* exit_question = QUILLOX_TRANSLATABLE("ExitConfirmation", "終了します、よろしいですか？");

// Asks whether to end; "9" in pending_command when the answer is yes. The
// settings file is written whatever the answer.
void exit_confirmation(editor::EditorState& state);

// The same question when the window's close box was pressed with unsaved
// changes: true to end. The caller writes the settings file when it ends.
bool close_confirmation(editor::EditorState& state);

// Before a load replaces the edit sheet (dialog_file_name): true to go on.
// Asks only while the sheet holds unsaved changes, naming its file, with no
// as the default; no leaves everything as it was.
bool load_confirmation(editor::EditorState& state);

}  // namespace app
