#pragma once
#include "editor/editor_state.h"
#include "platform/window/form.h"

namespace app {

// MAINFORM and its sixteen controls, in the order the window creates them.
const platform::FormDescription& main_form_description();

// The controls placed around the views as they are laid out now: each scroll
// bar along its view, as long as it; the buttons and groups below the views, those of the material
// list moving with the material view and the exit button with its right
// edge. At the default layout every control stands where the description puts it.
void place_controls(editor::EditorState& state);

}  // namespace app
