#include "input/file_dialogs.h"

#include <optional>
#include <vector>

#include "app/settings_format.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"

namespace input {

const char* const sheet_file_filter = "ビットマップファイル(*.BMP);すべてのファイル(*.*)";

std::string file_name_part(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(path.substr(slash + 1));
}

std::string shown_file_name(std::string_view edit_file_name, NameShown shown)
{
    if (edit_file_name.empty())
        return "無題";
    return shown == NameShown::FileNamePart ? file_name_part(edit_file_name) : std::string(edit_file_name);
}

namespace {

// A name the settings file could not hold is refused with a message, since
// the list and the edit file's name are written there at exit.
bool usable_name(platform::Form& owner, const std::string& name)
{
    if (app::storable_in_settings(name))
        return true;
    owner.show_message("ファイル名",
                       "このファイル名は使えません。\n"
                       "二重引用符（\"）や改行を含む名前は設定ファイルに保存できないため、"
                       "別の名前を選んでください。\n\n" +
                           name);
    return false;
}

// Takes a dialog's result: posts the command for a chosen name, nothing for a
// cancel or a refused name (which leaves no name, as a cancel does).
void take_dialog_result(editor::EditorState& state, platform::Form& owner, std::optional<std::string> result,
                        const char* command)
{
    if (result && !usable_name(owner, *result))
        result.reset();
    state.dialog_file_name = std::move(result);
    if (state.dialog_file_name) {
        state.pending_command = command;
    } else {
        state.pending_command.clear();
    }
}

}  // namespace

void choose_material_file(editor::EditorState& state, platform::Form& owner)
{
    take_dialog_result(state, owner, owner.choose_open_file("素材の読込", "*.*", sheet_file_filter, 1), "RDR");
}

void take_material_files(editor::EditorState& state, platform::Form& owner)
{
    std::vector<std::string>& names = state.waiting_material_files;
    std::erase_if(names, [&owner](const std::string& name) { return !usable_name(owner, name); });
    if (names.empty()) {
        state.pending_command.clear();
    } else {
        state.pending_command = "ADD";
    }
}

void take_edit_file(editor::EditorState& state, platform::Form& owner, std::string name)
{
    take_dialog_result(state, owner, std::move(name), "RDL");
}

void choose_edit_file(editor::EditorState& state, platform::Form& owner)
{
    take_dialog_result(state, owner, owner.choose_open_file("編集ファイルの読込", "*.*", sheet_file_filter, 1), "RDL");
}

void choose_save_file_name(editor::EditorState& state, platform::Form& owner)
{
    // Only the file name is carried over: the dialog opens in the current directory.
    const std::string proposed = file_name_part(state.edit_file_name);
    take_dialog_result(state, owner, owner.choose_save_file("編集ファイルの保存", proposed, sheet_file_filter, 0),
                       "SAV");
}

}  // namespace input
