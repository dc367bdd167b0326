#pragma once
#include "editor/editor_state.h"

namespace editor {

void clear_edit_sheet(EditorState& state);      // "NEW"
void copy_material_sheet(EditorState& state);   // "COP"
void save_edit_sheet(EditorState& state);       // "SAV"
void load_edit_sheet_file(EditorState& state);  // "RDL", before the loop entry

}  // namespace editor
