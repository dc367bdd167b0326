#pragma once
#include "editor/editor_state.h"

namespace editor {

// What a step tells the loop to do next.
enum class Flow {
    Continue,     // go on with the pass (or the next one)
    ReenterLoop,  // a sheet or the list changed: abandon the pass and enter the loop again
    EndProgram,   // end with exit code 0
};

// Runs the loop from its entry until the program ends; returns the exit code.
// Re-entering after a command is a restart of the outer loop, not a call.
int run_main_loop(EditorState& state);

// Loop entry: sheet sizes, scroll ranges and positions, ruler frames and the
// material view, the waiting control events, and pending_command emptied.
void enter_main_loop(EditorState& state);

// One pass: edit view, input, pointer, dispatch.
Flow main_loop_pass(EditorState& state);

Flow dispatch_command(EditorState& state);

// The views show what they show anew after their size or zoom changed: the
// scroll bars' ranges, positions brought into them, the rulers and both views.
void fit_views(EditorState& state);
// When the window's client area changed size: the views and the controls
// laid out for it, and everything drawn again.
void follow_window_size(EditorState& state);

}  // namespace editor
