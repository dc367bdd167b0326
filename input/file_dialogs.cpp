#include "input/file_dialogs.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "app/settings_format.h"
#include "editor/commands.h"
#include "platform/files/folders.h"
#include "platform/image/image_types.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"

namespace input {

std::string sheet_file_filter()
{
    std::string filter = "ビットマップファイル(*.BMP)";
    for (const platform::ImageType& type : platform::readable_image_types()) {
        if (type.name == "BMP")
            continue;
        filter += ";" + type.name + "ファイル(";
        for (std::size_t i = 0; i < type.suffixes.size(); ++i) {
            filter += i == 0 ? "*." : ",*.";
            for (const char c : type.suffixes[i])
                filter += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        filter += ")";
    }
    return filter + ";すべてのファイル(*.*)";
}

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
// cancel or a refused name (which leaves no name, as a cancel does).
void take_dialog_result(editor::EditorState& state, platform::Form& owner, std::optional<std::string> result,
                        std::string_view command)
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

// The names with each folder among them replaced by the image files directly
// in it, or, for a folder to be packed, kept as the one name of them all.
// Only their first bytes are read: a file whose contents are no image is
// skipped whatever its name.
std::vector<std::string> with_folders_opened(platform::Form& owner, const std::vector<std::string>& names,
                                             std::vector<std::string>& to_pack)
{
    std::vector<std::string> opened;
    for (const std::string& name : names) {
        if (!platform::is_folder(name)) {
            opened.push_back(name);
            continue;
        }
        const auto packed = std::find(to_pack.begin(), to_pack.end(), name);
        const bool pack = packed != to_pack.end();
        if (pack)
            to_pack.erase(packed);
        const platform::FolderFiles folder = platform::folder_files(name);
        if (!folder.error.empty()) {
            owner.show_message("素材の読込", "フォルダを読み込めません。\n" + name + "\n" + folder.error);
            continue;
        }
        const auto image = [](const std::string& file) { return platform::looks_like_image_file(file); };
        const std::size_t before = opened.size();
        if (pack) {
            if (std::any_of(folder.files.begin(), folder.files.end(), image))
                opened.push_back(name);
        } else {
            std::copy_if(folder.files.begin(), folder.files.end(), std::back_inserter(opened), image);
        }
        if (opened.size() == before)
            owner.show_message("素材の読込", "このフォルダには読み込める画像ファイルがありません。\n\n" + name);
    }
    return opened;
}

}  // namespace

void choose_material_file(editor::EditorState& state, platform::Form& owner)
{
    take_dialog_result(state, owner, owner.choose_open_file("素材の読込", "*.*", sheet_file_filter(), 1),
                       editor::command::load_material);
}

void take_material_files(editor::EditorState& state, platform::Form& owner)
{
    std::vector<std::string>& names = state.waiting_material_files;
    if (std::any_of(names.begin(), names.end(), [](const std::string& name) { return platform::is_folder(name); }))
        names = with_folders_opened(owner, names, state.folders_to_pack);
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
        state.pending_command = editor::command::add_materials;
    }
}

void take_edit_file(editor::EditorState& state, platform::Form& owner, std::string name)
{
    if (platform::is_folder(name)) {
        owner.show_message("編集ファイルの読込",
                           "フォルダは編集ファイルとして読み込めません。\n"
                           "画像ファイルを一つ選んでください。\n\n" +
                               name);
        state.dialog_file_name.reset();
        state.pending_command.clear();
        return;
    }
    take_dialog_result(state, owner, std::move(name), editor::command::load_edit);
}

void choose_edit_file(editor::EditorState& state, platform::Form& owner)
{
    take_dialog_result(state, owner, owner.choose_open_file("編集ファイルの読込", "*.*", sheet_file_filter(), 1),
                       editor::command::load_edit);
}

void choose_save_file_name(editor::EditorState& state, platform::Form& owner)
{
    // Only the file name is carried over: the dialog opens in the current directory.
    const std::string proposed = file_name_part(state.edit_file_name);
    take_dialog_result(state, owner, owner.choose_save_file("編集ファイルの保存", proposed, sheet_file_filter(), 0),
                       editor::command::save);
}

void save_or_choose_file_name(editor::EditorState& state, platform::Form& owner)
{
    // A file that was there but could not be loaded is not where the sheet
    // came from: replacing it asks first, in the dialog.
    const bool unread_file_there =
        state.edit_history.unread(state.edit_file_name) && platform::name_taken(state.edit_file_name);
    if (state.edit_file_name.empty() || unread_file_there) {
        choose_save_file_name(state, owner);
        return;
    }
    state.dialog_file_name = state.edit_file_name;
    state.pending_command = editor::command::save;
}

}  // namespace input
