#pragma once
// The commands that change how the views show their sheets: the zoom of the
// view under the pointer, and the chip grid of both.
#include "editor/editor_state.h"

namespace editor {

// "ZIN", "ZOU", "ZRS": the view under the pointer one zoom step in, one out,
// or back to 1x, the chip under the pointer staying under it as far as the
// sheet's edges let the view scroll. With the pointer over neither view the
// edit view zooms about its middle. The material selection stays on the
// chips it covers.
void zoom_under_pointer(EditorState& state);

// "GRD": the grid's lines between the chips of both views on or off; they
// are drawn on the window only, never into a sheet.
void toggle_grid(EditorState& state);

}  // namespace editor
