/*
 * Keeps a small note file for each backup while a save is under way, so that a later run can find
 * what an interrupted one left. note_backup writes the note into the folder set by note_backups_in
 * and returns its path, which forget_backup_note later takes to delete it. backups_left_behind
 * scans the folder it is given, sorting out notes by their writer's identity and the presence of
 * the backup. Only the folder setting is shared between threads, under a mutex.
 */
#include "platform/files/backup_notes.h"

#include <unistd.h>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/files/durable_file.h"
#include "platform/files/file_io.h"
#include "platform/files/folders.h"
#include "platform/files/run_identity.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

// Both build the name in note_backup and pick out notes in the scan, so the two uses must stay in
// step.
constexpr std::string_view note_prefix = "backup-";
constexpr std::string_view note_suffix = ".note";

std::mutex folder_mutex;
std::string notes_folder;

// A note holds its writer, the backup and the file, each ending in a NUL
// (no path holds one).
std::string note_text(const RunIdentity& run, const std::string& backup, const std::string& target)
{
    std::string text;
    // parse_note reads the fields by position, so this order must match its indexes.
    for (const std::string& field :
         {std::to_string(run.pid), run.boot_id, std::to_string(run.start_ticks), backup, target})
        text += field + '\0';
    return text;
}

bool parse_note(const std::string& text, RunIdentity& run, LeftBackup& left)
{
    std::vector<std::string> fields;
    for (std::size_t from = 0; from < text.size();) {
        // A tail without its NUL means a note cut short, and the whole of it is refused.
        const std::size_t end = text.find('\0', from);
        if (end == std::string::npos)
            return false;
        fields.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    if (fields.size() != 5 || fields[3].empty() || fields[4].empty())
        return false;
    // std::stoll and std::stoull throw on text that is no number or is out of range; either makes
    // the note invalid.
    try {
        run.pid = std::stoll(fields[0]);
        run.start_ticks = std::stoull(fields[2]);
    } catch (...) {
        return false;
    }
    run.boot_id = fields[1];
    left.backup = fields[3];
    left.target = fields[4];
    return true;
}

}  // namespace

void note_backups_in(const std::string& folder)
{
    const std::lock_guard lock(folder_mutex);
    notes_folder = folder;
}

std::string note_backup(const std::string& backup, const std::string& target)
{
    std::string folder;
    {
        // Held only to copy the name, so that no file is written under the lock.
        const std::lock_guard lock(folder_mutex);
        folder = notes_folder;
    }
    if (folder.empty())
        return {};
    // Tells apart the notes of one run: process 812 started at tick 5000 names them
    // backup-812-5000-0.note, backup-812-5000-1.note and so on.
    static std::atomic<unsigned> count{0};
    const RunIdentity run = current_run();
    const std::string path = folder + "/" + std::string(note_prefix) + std::to_string(run.pid) + "-" +
                             std::to_string(run.start_ticks) + "-" + std::to_string(count++) + std::string(note_suffix);
    try {
        write_file_atomically(path, note_text(run, backup, target));
    } catch (const RuntimeError&) {
        // The save goes on without its note: the backup then only shows up
        // in the message of a save that fails.
        return {};
    }
    return path;
}

void forget_backup_note(const std::string& note)
{
    // Empty is what note_backup returns when it wrote no note, so its result can be passed on
    // unchecked.
    if (!note.empty())
        remove_file(note);
}

std::vector<LeftBackup> backups_left_behind(const std::string& folder)
{
    std::vector<LeftBackup> found;
    for (const std::string& name : files_in_folder(folder)) {
        if (!name.starts_with(note_prefix) || !name.ends_with(note_suffix))
            continue;
        LeftBackup left;
        left.note = folder + "/" + name;
        RunIdentity writer;
        std::string text;
        try {
            text = read_whole_file(left.note, 1 << 16);
        } catch (const RuntimeError&) {
            // A note that cannot be read stays for a later scan, unlike one that is read but does
            // not parse.
            continue;
        }
        if (!parse_note(text, writer, left)) {
            remove_file(left.note);
            continue;
        }
        // A save of a run still going is under way.
        if (is_running(writer))
            continue;
        if (::access(left.backup.c_str(), F_OK) != 0) {
            remove_file(left.note);
            continue;
        }
        found.push_back(std::move(left));
    }
    return found;
}

}  // namespace platform
