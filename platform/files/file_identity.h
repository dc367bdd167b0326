#pragma once
// Which file a name holds, to tell later whether it still holds the same one:
// the entry itself (a file, or a link put in its place) and the file it
// leads to, with its size and last change.
#include <cstdint>
#include <string>

namespace platform {

struct FileIdentity {
    bool exists = false;
    bool link = false;  // the name is a symbolic link
    std::uint64_t entry_device = 0, entry_inode = 0;
    // The file the name leads to; all zero for a dangling link.
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t changed_ns = 0;  // the last change of its contents
    bool operator==(const FileIdentity&) const = default;
};

// What stands at the name now; exists is false when nothing does.
FileIdentity identify_file(const std::string& path);

}  // namespace platform
