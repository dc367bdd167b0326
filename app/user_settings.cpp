/*
 * Keeps the user's own settings as name=value lines in one text file and applies the stamp mode
 * stored there. UserSettings::read parses the file into entries_, value looks a name up in that
 * list, and both forms of set change the list and then rewrite the whole file through write. A
 * failed read is remembered in unreadable_, which blocks later writes, so read has to come before
 * set. Problems come back as text, empty on success; only switch_stamp_mode shows one to the user.
 */
#include "app/user_settings.h"

#include <algorithm>
#include <new>

#include "platform/files/durable_file.h"
#include "platform/files/file_io.h"
#include "platform/files/file_replace.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"

namespace app {

namespace {

// Far more than any list of settings: a larger file is no settings file.
constexpr std::size_t max_user_settings_bytes = std::size_t{1} << 20;

constexpr std::string_view stamps_name = "stamps";

std::string_view trimmed(std::string_view text)
{
    // Stripping the carriage return too lets a file with CR LF line ends parse the same as one
    // with LF alone.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_user_settings(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> entries;
    while (!text.empty()) {
        // Without a final newline, find gives npos and the minimum makes the line run to the end
        // of the text. The second minimum below keeps remove_prefix from going past the end in
        // that case.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        // Only the first equals sign splits the line: "a = b=c" gives the name "a" and the value
        // "b=c".
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
            continue;
        const std::string name(trimmed(line.substr(0, equals)));
        const std::string value(trimmed(line.substr(equals + 1)));
        if (name.empty())
            continue;
        // A repeated name keeps its first position but takes the last value, so the list holds
        // each name once.
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
        if (same != entries.end())
            same->second = value;
        else
            entries.emplace_back(name, value);
    }
    return entries;
}

std::string format_user_settings(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text = "# Quillox: your own settings, kept between runs.\n";
    for (const auto& [name, value] : entries)
        text += name + "=" + value + "\n";
    return text;
}

std::string UserSettings::default_path()
{
    const std::string folder = platform::config_folder("quillox");
    return folder.empty() ? std::string() : folder + "/settings";
}

std::string UserSettings::read()
{
    entries_.clear();
    unreadable_ = false;
    if (path_.empty())
        return {};
    try {
        entries_ = parse_user_settings(platform::read_whole_file(path_, max_user_settings_bytes));
    } catch (const platform::ReadError& error) {
        // A missing file is an ordinary first run: unreadable_ stays false, so a later set may
        // write the file.
        if (error.missing())
            return {};
        unreadable_ = true;
        return error.reason();
    } catch (const std::bad_alloc&) {
        unreadable_ = true;
        return "not enough memory to read the file";
    }
    return {};
}

std::optional<std::string> UserSettings::value(std::string_view name) const
{
    for (const auto& [n, v] : entries_)
        if (n == name)
            return v;
    return std::nullopt;
}

void UserSettings::assign(std::string_view name, std::string_view value)
{
    const auto same = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; });
    if (same != entries_.end())
        same->second = std::string(value);
    else
        entries_.emplace_back(std::string(name), std::string(value));
}

std::string UserSettings::set(std::string_view name, std::string_view value)
{
    // The list changes before the write, so value returns the new setting even when the write
    // fails.
    assign(name, value);
    return write();
}

std::string UserSettings::set(const std::vector<std::pair<std::string, std::string>>& values)
{
    // All values are assigned before the single write, so they reach the file together.
    for (const auto& [name, value] : values)
        assign(name, value);
    return write();
}

std::string UserSettings::write()
{
    if (path_.empty())
        return "there is no folder for the user's settings";
    // After a failed read entries_ lacks what the file holds, and writing it would wipe those
    // settings.
    if (unreadable_)
        return "the file could not be read at start-up, so it is left as it is";
    try {
        platform::write_file_atomically(path_, format_user_settings(entries_));
    } catch (const platform::WriteError& error) {
        // The old file is intact; the value holds for this run.
        return error.reason();
    }
    return {};
}

void read_stamp_mode(editor::EditorState& state)
{
    state.tools.stamps_over = false;
    if (state.user_settings == nullptr)
        return;
    const std::optional<std::string> mode = state.user_settings->value(stamps_name);
    // Only the exact text "over" turns the mode on; a missing entry or other text leaves it off.
    state.tools.stamps_over = mode && *mode == "over";
}

void switch_stamp_mode(editor::EditorState& state)
{
    state.tools.stamps_over = !state.tools.stamps_over;
    if (state.user_settings == nullptr)
        return;
    const std::string problem = state.user_settings->set(stamps_name, state.tools.stamps_over ? "over" : "replace");
    // Said once a run: the mode itself works all the same.
    if (!problem.empty() && state.user_settings->first_failure()) {
        state.main_form->show_message(
            platform::translate("SettingsFile", "設定を保存できません"),
            platform::translate("SettingsFile", "スタンプの重ね方を次回のために保存できませんでした。") + "\n" +
                state.user_settings->path() + "\n" + problem);
    }
}

}  // namespace app
