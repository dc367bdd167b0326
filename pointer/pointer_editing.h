#pragma once
#include "editor/editor_state.h"

namespace pointer {

// One waiting control event if there is one, else the keyboard poll.
void service_input(editor::EditorState& state);

// Pointer sample, hover frame, the 30 ms pause, drag selection, paste;
// the stroke and the drag are followed during the pause as they come.
void pointer_step(editor::EditorState& state);

void paste_selection(editor::EditorState& state);

}  // namespace pointer
