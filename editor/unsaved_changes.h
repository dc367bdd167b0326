#pragma once
// Whether the edit sheet holds changes that are not in its file: it does
// while the history stands at a step its file, under the sheet's name now, is
// not known to hold (the step it was loaded at or last saved at), and no
// longer when undo or redo bring it back there.
#include "editor/editor_state.h"

namespace editor {

bool has_unsaved_changes(const EditorState& state);

// The sheet as it is now matches its file (loaded, or saved successfully).
void mark_saved(EditorState& state);

// Once a pass: the window's close box asks first while something is unsaved,
// and the title names the file, with the mark of unsaved changes.
void note_changes(EditorState& state);

}  // namespace editor
