#pragma once
// The settings that belong to the user, not to a folder of work: kept in
// the desktop's folder for them ($XDG_CONFIG_HOME/quillox/settings, or
// ~/.config/quillox/settings), one "name=value" per line, so that each part
// of the program can keep its own names there beside the others'. Names it
// does not know are kept as they were when the file is written again.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/editor_state.h"

namespace app {

// The entries of the text, in order: lines of "name=value" (blanks around
// both trimmed); blank lines, lines starting with "#" and lines without "="
// are no entries. A name given twice keeps its last value.
std::vector<std::pair<std::string, std::string>> parse_user_settings(std::string_view text);
std::string format_user_settings(const std::vector<std::pair<std::string, std::string>>& entries);

class UserSettings {
public:
    // The file at path; nothing is read until read().
    explicit UserSettings(std::string path) : path_(std::move(path)) {}
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    // The file in the user's folder for it; empty when there is no such
    // folder (no home, or one that is not the user's own).
    static std::string default_path();

    // Reads the file. A missing file holds nothing; one that cannot be read
    // holds nothing either and gives the reason, and is then never written,
    // so that nothing in it is lost.
    std::string read();
    std::optional<std::string> value(std::string_view name) const;
    // Sets the value and writes the whole file at once; the reason when it
    // could not be written (the value still holds for this run).
    std::string set(std::string_view name, std::string_view value);
    // Several values at once, written in one go.
    std::string set(const std::vector<std::pair<std::string, std::string>>& values);

    const std::string& path() const { return path_; }
    // True the first time it is asked: a failure to write is said once a run.
    bool first_failure() { return !std::exchange(failure_said_, true); }

private:
    void assign(std::string_view name, std::string_view value);
    std::string write();

    std::string path_;
    std::vector<std::pair<std::string, std::string>> entries_;
    bool unreadable_ = false;
    bool failure_said_ = false;
};

// The way stamps go down by default, from the user's settings ("stamps" is
// "over" or "replace"); replace when none says.
void read_stamp_mode(editor::EditorState& state);
// "OVR": stamps go over by default when they replaced, and the other way
// round; the choice is kept for the next start.
void switch_stamp_mode(editor::EditorState& state);

}  // namespace app
