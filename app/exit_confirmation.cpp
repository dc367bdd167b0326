#include "app/exit_confirmation.h"

#include "app/settings_file.h"
#include "editor/commands.h"
#include "editor/sheet_commands.h"
#include "editor/unsaved_changes.h"
#include "input/file_dialogs.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"

namespace app {

namespace {

// The last part of a file name, as the questions show it; 無題 for none.
std::string shown_name(const std::string& file_name)
{
    return input::shown_file_name(file_name, input::NameShown::FileNamePart);
}

std::string unsaved_line(const editor::EditorState& state)
{
    return platform::fill(platform::translate("ExitConfirmation", "「%1」の変更は保存されていません。"),
                          {shown_name(state.edit_file_name)});
}

// The question; with unsaved changes a second line names the edit file, and
// no is the default, so that a habitual Enter keeps the work.
platform::Answer ask_exit_question(editor::EditorState& state)
{
    // The question knows whether the work is saved: saves still being
    // written end first.
    editor::finish_saves(state);
    if (!editor::has_unsaved_changes(state))
        return state.main_form->ask_yes_no(platform::translate("ExitConfirmation", "確認"),
                                           platform::translate("ExitConfirmation", exit_question));
    return state.main_form->ask_yes_no(
        platform::translate("ExitConfirmation", "確認"),
        platform::translate("ExitConfirmation", exit_question) + "\n" + unsaved_line(state), platform::Answer::No);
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

namespace app {

bool load_confirmation(editor::EditorState& state)
{
    if (!editor::has_unsaved_changes(state))
        return true;
    // A save still being written may be saving this very work: it ends first.
    editor::finish_saves(state);
    if (!editor::has_unsaved_changes(state))
        return true;
    const std::string load_line =
        platform::fill(platform::translate("ExitConfirmation", "変更を破棄して「%1」を読み込みますか？"),
                       {shown_name(state.dialog_file_name.value_or(std::string()))});
    return state.main_form->ask_yes_no(platform::translate("ExitConfirmation", "確認"),
                                       unsaved_line(state) + "\n" + load_line,
                                       platform::Answer::No) == platform::Answer::Yes;
}

}  // namespace app
