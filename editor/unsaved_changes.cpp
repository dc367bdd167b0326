#include "editor/unsaved_changes.h"

#include "platform/window/form.h"

namespace editor {

bool has_unsaved_changes(const EditorState& state)
{
    // A stroke still being painted has changed the sheet before it is a step.
    return state.edit_history.position() != state.saved_position || state.edit_history.stroke_open();
}

void mark_saved(EditorState& state) { state.saved_position = state.edit_history.position(); }

void note_changes(EditorState& state) { state.main_form->set_close_guarded(has_unsaved_changes(state)); }

}  // namespace editor
