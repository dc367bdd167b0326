#include "app/settings_file.h"

#include <cstddef>

#include "app/settings_format.h"
#include "platform/conversions.h"
#include "platform/file_io.h"
#include "platform/form.h"
#include "platform/runtime_error.h"

namespace app {

void read_settings(editor::EditorState& state)
{
    std::string text;
    try {
        text = platform::read_whole_file(settings_file_name);
    } catch (const platform::RuntimeError&) {
        // No settings yet (or unreadable): an empty list and no edit file.
        return;
    }

    const SettingsContent content = parse_settings(text);
    state.material_count = 0;
    for (const std::string& name : content.material_files) {
        const std::size_t at = static_cast<std::size_t>(platform::to_index(state.material_count));
        if (at >= state.material_files.size())
            state.material_files.resize(at + 1);
        state.material_files[at] = name;
        state.material_count += 1;
    }
    state.edit_file_name = content.edit_file_name;
}

bool write_settings(editor::EditorState& state)
{
    const std::string text = format_settings(
        state.material_files, static_cast<std::size_t>(platform::to_index(state.material_count)), state.edit_file_name);
    try {
        platform::write_file_atomically(settings_file_name, text);
    } catch (const platform::WriteError& error) {
        // The old file is intact; losing this run's list is the user's call, not ours.
        state.main_form->show_message("設定を保存できません",
                                      "設定ファイルを保存できませんでした。\n" + error.file() + "\n" + error.reason());
        return false;
    }
    return true;
}

}  // namespace app
