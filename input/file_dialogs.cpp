#include "input/file_dialogs.h"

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

namespace {

// A name the settings file could not hold is refused with a message, since
// the list and the edit file's name are written there at exit. Refused names
// of one batch share one box: a drop of thousands must not open thousands.
void refuse_names(platform::Form& owner, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    constexpr std::size_t shown = 10;
    std::string list;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i)
        list += (i == 0 ? "" : "\n") + names[i];
    if (names.size() > shown)
        list += "\n…ほか " + std::to_string(names.size() - shown) + " 件";
    owner.show_message("ファイル名",
                       "このファイル名は使えません。\n"
                       "二重引用符（\"）、改行や NUL 文字を含む名前は設定ファイルに保存できないため、"
                       "別の名前を選んでください。\n\n" +
                           list);
}

bool usable_name(platform::Form& owner, const std::string& name)
{
    if (app::storable_in_settings(name))
        return true;
    refuse_names(owner, {name});
    return false;
}

// Takes a dialog's result: posts the command for a chosen name, nothing for a
// cancel or a refused name.
void take_dialog_result(editor::EditorState& state, platform::Form& owner, std::string result, const char* command)
{
    if (result != platform::cancel_marker && !usable_name(owner, result))
        result = platform::cancel_marker;
    state.dialog_file_name = std::move(result);
    if (state.dialog_file_name == platform::cancel_marker) {
        state.pending_command.clear();
    } else {
        state.pending_command = command;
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
    std::vector<std::string> refused;
    std::erase_if(names, [&refused](const std::string& name) {
        if (app::storable_in_settings(name))
            return false;
        refused.push_back(name);
        return true;
    });
    refuse_names(owner, refused);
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
