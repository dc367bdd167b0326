#include "app/exit_confirmation.h"

#include "app/settings_file.h"
#include "editor/sheet_commands.h"
#include "editor/commands.h"
#include "editor/unsaved_changes.h"
#include "input/file_dialogs.h"
#include "platform/window/form.h"

namespace app {

namespace {

// The question; with unsaved changes a second line names the edit file, and
// no is the default, so that a habitual Enter keeps the work.
platform::Answer ask_exit_question(editor::EditorState& state)
{
    // The question knows whether the work is saved: saves still being
    // written end first.
    editor::finish_saves(state);
    if (!editor::has_unsaved_changes(state))
        return state.main_form->ask_yes_no("確認", exit_question);
    const std::string name = input::shown_file_name(state.edit_file_name, input::NameShown::FileNamePart);
    return state.main_form->ask_yes_no(
        "確認", std::string(exit_question) + "\n「" + name + "」の変更は保存されていません。", platform::Answer::No);
}

}  // namespace

void exit_confirmation(editor::EditorState& state)
{
    const platform::Answer answer = ask_exit_question(state);
    state.exit_answer = answer == platform::Answer::Yes ? 1.0f : 0.0f;
    if (answer == platform::Answer::Yes)
        state.pending_command = editor::command::end_program;
    write_settings(state);
}

bool close_confirmation(editor::EditorState& state) { return ask_exit_question(state) == platform::Answer::Yes; }

}  // namespace app
