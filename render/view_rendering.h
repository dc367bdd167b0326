#pragma once
#include <string>

#include "editor/editor_state.h"

namespace render {

// Two characters for chip number n: written with a leading sign position and
// cut to its last two characters (0 -> " 0", 107 -> "07", -1 -> "-1").
std::string ruler_label(float n);
// Every how many chips a ruler shows a number: 1 where a number fits on one
// chip, else 2 or 4.
int ruler_label_step(float chip);

void draw_ruler_frames(editor::EditorState& state);
void redraw_edit_view(editor::EditorState& state);
void redraw_material_view(editor::EditorState& state);
void draw_edit_rulers(editor::EditorState& state);
void draw_material_rulers(editor::EditorState& state);

}  // namespace render
