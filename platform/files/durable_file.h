#pragma once
// The program's state folder and the files kept there that must survive the
// program being killed, or the machine losing power, at any instant: a file is
// replaced as a whole (see file_replace.h), so its name always holds either
// the old or the new content, and later appends are flushed on demand.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/file_replace.h"

namespace platform {

// Where the desktop keeps a program's state between runs:
// $XDG_STATE_HOME/<program>, or ~/.local/state/<program> when that is unset
// or not an absolute path. Made with its missing parents (readable by the
// user only) when missing. Empty, with the reason in problem, when it cannot
// be made or is not the user's own folder (a link, another user's).
std::string state_folder(const std::string& program, std::string* problem = nullptr);
// Where the desktop keeps a user's settings for a program:
// $XDG_CONFIG_HOME/<program>, or ~/.config/<program>, made and checked as
// the state folder is.
std::string config_folder(const std::string& program, std::string* problem = nullptr);

// The names of the files in a folder (none when it cannot be read).
std::vector<std::string> files_in_folder(const std::string& folder);
// Removes a file; a missing one is no error. False when it stays.
bool remove_file(const std::string& path);

class DurableFile {
public:
    DurableFile() = default;
    ~DurableFile();
    DurableFile(DurableFile&& other) noexcept;
    DurableFile& operator=(DurableFile&& other) noexcept;
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Replaces the file at path with what produce makes (readable by the
    // user only), and keeps it open for appending. keep_going is asked
    // between pieces; when it says no, the old file stays and the result is a
    // closed object. Throws WriteError on failure, leaving the old file.
    static DurableFile replace(const std::string& path, const ContentProducer& produce,
                               const std::function<bool()>& keep_going = {});

    bool is_open() const { return fd_ >= 0; }
    // Adds the bytes at the end; throws WriteError. A kill in the middle
    // leaves a prefix of them.
    void append(std::span<const char> bytes);
    // What was appended reaches the disk; throws WriteError, also when the
    // file's name is gone (its folder removed).
    void sync();
    // Removes the file and closes it.
    void remove();

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace platform
