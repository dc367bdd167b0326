#include "app/exit_confirmation.h"

#include "app/settings_file.h"
#include "platform/form.h"

namespace app {

void exit_confirmation(editor::EditorState& state)
{
    const platform::Answer answer = state.main_form->ask_yes_no("確認", "終了します、よろしいですか？");
    state.exit_answer = answer == platform::Answer::Yes ? 1.0f : 0.0f;
    if (answer == platform::Answer::Yes)
        state.pending_command = "9";
    write_settings(state);
}

}  // namespace app
