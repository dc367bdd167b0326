#include "app/settings_file.h"

#include <cstddef>
#include <new>

#include "app/settings_format.h"
#include "editor/chip_size.h"
#include "platform/conversions.h"
#include "platform/files/file_io.h"
#include "platform/files/file_kind.h"
#include "platform/files/file_replace.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"

namespace app {

namespace {

// Far more than any list of file names: a larger file is no settings file.
constexpr std::size_t max_settings_bytes = std::size_t{64} << 20;

// Reads the names, or says why the file cannot serve; a missing file gives an
// empty text and no reason.
std::string read_content(SettingsContent& content)
{
    try {
        const std::string text = platform::read_whole_file(settings_file_name, max_settings_bytes);
        const auto limit = static_cast<std::size_t>(editor::max_material_count);
        if (count_material_names(text, limit) > limit)
            return "the file lists more material names than the program can hold";
        content = parse_settings(text);
    } catch (const platform::ReadError& error) {
        return error.missing() ? std::string() : error.reason();
    } catch (const std::bad_alloc&) {
        return "not enough memory to read the file";
    }
    return {};
}

}  // namespace

void read_settings(editor::EditorState& state)
{
    // No settings file yet: an empty list and no edit file. One that exists
    // but cannot be read is said once; the program then starts with no
    // materials, and the file is left as it is at exit, so nothing in it is lost.
    SettingsContent content;
    state.settings_read_failure = read_content(content);
    if (!state.settings_read_failure.empty()) {
        state.main_form->show_message(
            platform::translate("SettingsFile", "設定を読み込めません"),
            platform::translate("SettingsFile",
                                "設定ファイルを読み込めませんでした。素材の一覧は空で始めます。\n"
                                "このファイルは終了するときも書き換えません。") +
                "\n" + std::string(settings_file_name) + "\n" + state.settings_read_failure);
        return;
    }

    // A NUL byte ends a name where the system reads it, so such a name would
    // stand for another file: it is left out, and the user told which.
    std::string refused;
    const auto refuse = [&refused](const std::string& name) {
        if (name.find('\0') == std::string::npos)
            return false;
        refused += "\n" + name;
        return true;
    };
    std::erase_if(content.material_files, refuse);
    if (refuse(content.edit_file_name))
        content.edit_file_name.clear();
    if (!refused.empty())
        state.main_form->show_message(platform::translate("SettingsFile", "ファイル名"),
                                      platform::translate("SettingsFile",
                                                          "設定ファイルの次の名前は NUL 文字を含むため使えません。"
                                                          "一覧から外しました。") +
                                          "\n" + std::string(settings_file_name) + "\n" + refused);

    state.material_count = 0;
    for (const std::string& name : content.material_files) {
        const std::size_t at = static_cast<std::size_t>(platform::to_index(state.material_count));
        if (at >= state.material_files.size())
            state.material_files.resize(at + 1);
        state.material_files[at] = name;
        state.material_count += 1;
    }
    state.edit_file_name = content.edit_file_name;
    // A size the program cannot work in (a hand-edited file) gives the default.
    if (editor::valid_chip_size(content.chip_pixels))
        state.chip_size = static_cast<float>(content.chip_pixels);
}

bool write_settings(editor::EditorState& state)
{
    if (!state.settings_read_failure.empty()) {
        state.main_form->show_message(platform::translate("SettingsFile", "設定を保存しません"),
                                      platform::translate("SettingsFile",
                                                          "起動したときに設定ファイルを読み込めなかったため、"
                                                          "このファイルは書き換えずにそのまま残しました。") +
                                          "\n" + std::string(settings_file_name) + "\n" + state.settings_read_failure);
        return false;
    }
    // A link in the settings file's place points to a file elsewhere (a folder
    // unpacked from an archive or a repository may hold one): it is read, but
    // never written through.
    if (platform::is_symbolic_link(settings_file_name)) {
        state.main_form->show_message(platform::translate("SettingsFile", "設定を保存しません"),
                                      platform::translate("SettingsFile",
                                                          "設定ファイルがシンボリックリンクのため、リンク先のファイルを"
                                                          "書き換えないよう、設定を保存しませんでした。") +
                                          "\n" + std::string(settings_file_name));
        return false;
    }
    // The default size is not written: such a file is what it always was.
    const int chip = static_cast<int>(state.chip_size);
    const std::string text =
        format_settings(state.material_files, static_cast<std::size_t>(platform::to_index(state.material_count)),
                        state.edit_file_name, chip == editor::default_chip_pixels ? 0 : chip);
    try {
        platform::write_file_atomically(settings_file_name, text);
    } catch (const platform::WriteError& error) {
        // The old file is intact; losing this run's list is the user's call, not ours.
        state.main_form->show_message(platform::translate("SettingsFile", "設定を保存できません"),
                                      platform::translate("SettingsFile", "設定ファイルを保存できませんでした。") +
                                          "\n" + error.file() + "\n" + error.reason());
        return false;
    }
    return true;
}

}  // namespace app
