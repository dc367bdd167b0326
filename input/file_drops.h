#pragma once
// Files dropped on the window, turned into the command the matching load
// button's dialog would have posted.
#include "editor/editor_state.h"

namespace platform {
class Form;
struct FileDrop;
}  // namespace platform

namespace input {

// Dropped on the edit view, the first file is taken as the edit file dialog's
// choice ("RDL"); dropped anywhere else, every file joins the names waiting
// for the material list, each taken as the material dialog's choice ("ADD");
// with Shift held, a folder among them joins as one packed material.
void take_file_drop(editor::EditorState& state, platform::Form& owner, const platform::FileDrop& drop);

}  // namespace input
