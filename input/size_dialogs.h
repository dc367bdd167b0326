#pragma once
// The size dialogs of the edit sheet: a new sheet of a chosen size, and the
// canvas made larger or smaller. Each leaves the answer in dialog_sheet_size
// and posts its command, or empties pending_command when cancelled.
#include "editor/editor_state.h"

namespace platform {
class Form;
}

namespace input {

void choose_new_sheet_size(editor::EditorState& state, platform::Form& owner);  // "NWS"
void choose_canvas_size(editor::EditorState& state, platform::Form& owner);     // "RSZ"
// Shift+click on 新規: a menu offering both.
void choose_sheet_dialog(editor::EditorState& state, platform::Form& owner);

}  // namespace input
