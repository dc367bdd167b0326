#include "editor/unsaved_changes.h"

#include "platform/window/form.h"

namespace editor {

bool has_unsaved_changes(const EditorState& state) { return state.edit_history.unsaved(state.edit_file_name); }

void mark_saved(EditorState& state) { state.edit_history.mark_matches(state.edit_file_name); }

void note_changes(EditorState& state) { state.main_form->set_close_guarded(has_unsaved_changes(state)); }

}  // namespace editor
