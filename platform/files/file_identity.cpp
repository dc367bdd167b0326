/*
 * Takes a snapshot of a name with lstat and, for a link, a second stat, so that comparing two
 * snapshots shows a changed entry or a changed file behind it.
 */
#include "platform/files/file_identity.h"

#include <sys/stat.h>

namespace platform {

FileIdentity identify_file(const std::string& path)
{
    FileIdentity id;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0)
        return id;
    id.exists = true;
    id.link = S_ISLNK(entry.st_mode);
    id.entry_device = static_cast<std::uint64_t>(entry.st_dev);
    id.entry_inode = static_cast<std::uint64_t>(entry.st_ino);
    struct stat file = entry;
    // The entry numbers are already set, so a dangling link put in another's place still compares
    // as different.
    if (id.link && ::stat(path.c_str(), &file) != 0)
        return id;
    id.device = static_cast<std::uint64_t>(file.st_dev);
    id.inode = static_cast<std::uint64_t>(file.st_ino);
    id.size = static_cast<std::uint64_t>(file.st_size);
    id.changed_ns = static_cast<std::int64_t>(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec;
    return id;
}

}  // namespace platform
