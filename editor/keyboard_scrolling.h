#pragma once
#include "editor/editor_state.h"

namespace editor {

// The actions of "W", "A", "D", "X": one chip, when the view can move; then
// pending_command becomes "!".
void scroll_material_view(EditorState& state);
// The actions of "8", "4", "6", "2".
void scroll_edit_view(EditorState& state);

}  // namespace editor
