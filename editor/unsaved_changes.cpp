#include "editor/unsaved_changes.h"

#include "input/file_dialogs.h"
#include "platform/window/form.h"

namespace editor {

bool has_unsaved_changes(const EditorState& state) { return state.edit_history.unsaved(state.edit_file_name); }

void mark_saved(EditorState& state) { state.edit_history.mark_matches(state.edit_file_name); }

void note_changes(EditorState& state)
{
    const bool unsaved = has_unsaved_changes(state);
    state.main_form->set_close_guarded(unsaved);
    // The title names the sheet's file and bears the mark while it is unsaved;
    // it is set again only when either changed (most passes change nothing,
    // and the shown name is made from the translated texts).
    EditorState::TitleShown& shown = state.title_shown;
    if (shown.set && shown.unsaved == unsaved && shown.edit_file_name == state.edit_file_name)
        return;
    state.main_form->show_file_in_title(input::shown_file_name(state.edit_file_name, input::NameShown::FileNamePart),
                                        unsaved);
    shown.set = true;
    shown.unsaved = unsaved;
    shown.edit_file_name = state.edit_file_name;
}

}  // namespace editor
