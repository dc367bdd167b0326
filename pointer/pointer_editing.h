#pragma once
#include "editor/editor_state.h"

namespace pointer {

// One waiting control event if there is one, else the keyboard poll.
void service_input(editor::EditorState& state);

// Pointer sample, hover frame, the 30 ms pause, drag selection, paste;
// the stroke and the drag are followed during the pause as they come. A
// resting pass (nothing came in since the last one began, which drew the
// frame where it is) keeps the sample and the frame and only pauses.
void pointer_step(editor::EditorState& state, bool resting = false);

// Whether the hover chip is a chip of the edit sheet that the edit view shows.
bool over_edit_chip(const editor::EditorState& state);

// The stamp at the hover chip; with E held, its footprint made transparent.
void paste_selection(editor::EditorState& state);

}  // namespace pointer
