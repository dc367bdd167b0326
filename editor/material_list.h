#pragma once
#include "editor/editor_state.h"

namespace editor {

// Each returns true when it replaced the material sheet, so that the loop
// must be entered again.
bool add_material(EditorState& state);       // "RDR"
bool next_material(EditorState& state);      // "NEX"
bool previous_material(EditorState& state);  // "BAK"
bool discard_material(EditorState& state);   // "DEL"
// Appends waiting_material_files in order and shows the last of them.
bool add_materials(EditorState& state);  // "ADD"

}  // namespace editor
