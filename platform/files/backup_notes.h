#pragma once
// Notes of the backups a save in place makes (file_keeping.h): written before
// the file itself is touched and removed with the backup, so that a backup a
// kill or a power cut left behind is found at the next start instead of
// lying unmentioned beside the file.
#include <string>
#include <vector>

namespace platform {

// The folder where saves in place note their backups from now on (the
// program's state folder); empty: nowhere.
void note_backups_in(const std::string& folder);

struct LeftBackup {
    std::string note;    // the note's own path
    std::string backup;  // the old content, beside...
    std::string target;  // ...the file the save was writing
};

// Notes in folder whose writer no longer runs and whose backup is still
// there; notes whose backup is gone are removed on the way.
std::vector<LeftBackup> backups_left_behind(const std::string& folder);

// Used by the save in place: the note of a backup made for target, on the
// disk when it returns (empty when none could be written, or no folder is
// set); and its removal once the backup is gone.
std::string note_backup(const std::string& backup, const std::string& target);
void forget_backup_note(const std::string& note);

}  // namespace platform
