#pragma once
// The chip size: which sizes the program works in, and a change of size while
// the sheets are open, which keeps every pixel and moves only the grid over
// them (no edit step: nothing of a sheet changes).
#include "editor/editor_state.h"

namespace editor {

bool valid_chip_size(int pixels);

// Chips of pixels from now on. Each view keeps about the place of its sheet
// it showed, and the selection about its place in the material view; the
// caller then enters the main loop again, which sets the scroll bars and
// draws the views and rulers for the new grid.
void change_chip_size(EditorState& state, int pixels);

}  // namespace editor
