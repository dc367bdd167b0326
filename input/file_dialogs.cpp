#include "input/file_dialogs.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "app/settings_format.h"
#include "editor/commands.h"
#include "platform/files/file_identity.h"
#include "platform/files/folders.h"
#include "platform/image/image_types.h"
#include "platform/image/tileset.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"

namespace input {

std::string sheet_file_filter()
{
    // The dialogs open on the first type: every file the loader reads, so
    // that no sheet is hidden whatever its type.
    std::string every;
    std::string types;
    for (const platform::ImageType& type : platform::readable_image_types()) {
        std::string patterns;
        for (const std::string& suffix : type.suffixes) {
            patterns += patterns.empty() ? "*." : ",*.";
            for (const char c : suffix)
                patterns += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        every += (every.empty() ? "" : ",") + patterns;
        types +=
            ";" + (type.name == "BMP"
                       ? platform::fill(platform::translate("FileDialogs", "ビットマップファイル(%1)"), {patterns})
                       : platform::fill(platform::translate("FileDialogs", "%1ファイル(%2)"), {type.name, patterns}));
    }
    every += std::string(",*.") + platform::tileset_suffix;
    return platform::fill(platform::translate("FileDialogs", "すべての画像ファイル(%1)"), {every}) + types + ";" +
           platform::translate("FileDialogs", "Tiled タイルセット(*.TSX)") + ";" +
           platform::translate("FileDialogs", "すべてのファイル(*.*)");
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
        return platform::translate("FileDialogs", "無題");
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
        list += "\n" + platform::fill(platform::translate("FileDialogs", "…ほか %1 件"),
                                      {std::to_string(names.size() - shown)});
    owner.show_message(
        platform::translate("FileDialogs", "ファイル名"),
        platform::translate("FileDialogs",
                            "このファイル名は使えません。\n"
                            "二重引用符（\"）、改行や NUL 文字を含む名前は設定ファイルに保存できないため、"
                            "別の名前を選んでください。") +
            "\n\n" + list);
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
            owner.show_message(
                platform::translate("FileDialogs", "素材の読込"),
                platform::translate("FileDialogs", "フォルダを読み込めません。") + "\n" + name + "\n" + folder.error);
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
            owner.show_message(
                platform::translate("FileDialogs", "素材の読込"),
                platform::translate("FileDialogs", "このフォルダには読み込める画像ファイルがありません。") + "\n\n" +
                    name);
    }
    return opened;
}

// Whether Ctrl+S may write to the edit file's name: yes while the name holds
// the file this run loaded or last saved there (or nothing); else the user
// is asked, no being the default, as another program's work or a file a link
// leads to would be lost. A save of this run still on its way there replaces
// the file with its own: the question was for that save to ask.
bool save_over_file_at_name(editor::EditorState& state, platform::Form& owner)
{
    const std::string& name = state.edit_file_name;
    const platform::FileIdentity* seen = state.edit_history.on_disk(name);
    if (!seen || state.edit_saves.writes_to(name))
        return true;
    const platform::FileIdentity now = platform::identify_file(name);
    if (!now.exists || now == *seen)
        return true;
    return owner.ask_yes_no(
               platform::translate("FileDialogs", "確認"),
               platform::fill(
                   platform::translate(
                       "FileDialogs",
                       "「%1」は、読み込みか保存の後にディスク上で変更されています。\n上書きして保存しますか？"),
                   {shown_file_name(name, NameShown::FileNamePart)}),
               platform::Answer::No) == platform::Answer::Yes;
}

}  // namespace

void choose_material_file(editor::EditorState& state, platform::Form& owner)
{
    if (state.sheet_work.busy()) {
        state.pending_command.clear();
        return;
    }
    take_dialog_result(
        state, owner,
        owner.choose_open_file(platform::translate("FileDialogs", "素材の読込"), "*.*", sheet_file_filter(), 1),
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
        owner.show_message(platform::translate("FileDialogs", "編集ファイルの読込"),
                           platform::translate("FileDialogs",
                                               "フォルダは編集ファイルとして読み込めません。\n"
                                               "画像ファイルを一つ選んでください。") +
                               "\n\n" + name);
        state.dialog_file_name.reset();
        state.pending_command.clear();
        return;
    }
    take_dialog_result(state, owner, std::move(name), editor::command::load_edit);
}

void choose_edit_file(editor::EditorState& state, platform::Form& owner)
{
    // No file is asked for while a sheet is being made or read: its load
    // would be refused.
    if (state.sheet_work.busy()) {
        state.pending_command.clear();
        return;
    }
    take_dialog_result(
        state, owner,
        owner.choose_open_file(platform::translate("FileDialogs", "編集ファイルの読込"), "*.*", sheet_file_filter(), 1),
        editor::command::load_edit);
}

namespace {

// The file a save under this name writes besides the one named: a tileset's
// image, which the sheet may already own (it was loaded or saved as that
// image, or as a tileset with it).
std::optional<std::string> image_beside(const std::string& name)
{
    if (!platform::names_tileset(name))
        return std::nullopt;
    return platform::tileset_image_path(name);
}

bool sheet_owns(const editor::EditorState& state, const std::string& file)
{
    return state.edit_file_name == file || image_beside(state.edit_file_name) == file;
}

}  // namespace

void choose_save_file_name(editor::EditorState& state, platform::Form& owner)
{
    // Only the file name is carried over: the dialog opens in the current directory.
    std::string proposed = file_name_part(state.edit_file_name);
    const std::string title = platform::translate("FileDialogs", "編集ファイルの保存");
    for (;;) {
        std::optional<std::string> name = owner.choose_save_file(title, proposed, sheet_file_filter(), 0);
        // The dialog asks before the file chosen is replaced; another one a
        // tileset is saved with is replaced only after the same question. No
        // goes back to the dialog, in the folder chosen.
        const std::optional<std::string> image = name ? image_beside(*name) : std::nullopt;
        if (image && !sheet_owns(state, *image) && platform::name_taken(*image) &&
            owner.ask_to_replace(title, *image) != platform::Answer::Yes) {
            proposed = *name;
            continue;
        }
        take_dialog_result(state, owner, std::move(name), editor::command::save);
        return;
    }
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
    if (!save_over_file_at_name(state, owner)) {
        state.dialog_file_name.reset();
        state.pending_command.clear();
        return;
    }
    state.dialog_file_name = state.edit_file_name;
    state.pending_command = editor::command::save;
}

}  // namespace input
