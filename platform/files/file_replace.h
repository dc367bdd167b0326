#pragma once
// Replacing a file: the one way this program writes a file whose content
// matters (a sheet, the settings, the recovery copy). The new content goes to
// a temporary made exclusively in the target's folder, is written whole,
// flushed to the disk and closed, then renamed over the target, and the
// folder is flushed before the replacement counts as done: after a power cut
// the name holds either the old content or the new one, and a success that
// was reported stays.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Fills the buffer it is given and returns how many bytes it wrote there,
// 0 when the content is complete.
using ContentProducer = std::function<std::size_t(std::span<char> buffer)>;

struct ReplaceOptions {
    // Permission bits of the new file exactly; without them 0666 less the umask.
    std::optional<unsigned> mode;
    // Asked before each piece; when it says no, the replacement is given up
    // and the old file stays.
    std::function<bool()> keep_going;
    // The new file stays open after the replacement, for appending.
    bool keep_open = false;
    // Given the new file before its content, makes it take on what belongs to
    // the old one (its owner, its extended attributes); when it returns false,
    // because the new file cannot have all of it, nothing is replaced.
    std::function<bool(int fd)> carry_over;
};

struct Replacement {
    bool done = false;  // false: given up at keep_going's word
    int fd = -1;        // with keep_open, the new file's descriptor, the caller's to close
};

// Replaces the file named target (a symbolic link there is itself replaced)
// with what produce makes. Every step is checked; on any failure the old file
// is as it was, no temporary stays, and a WriteError names error_name and the
// reason. Temporary files that a process of this program left behind when it
// was killed are removed from the folder first.
Replacement replace_file(const std::string& target, const ContentProducer& produce, const ReplaceOptions& options = {},
                         const std::string& error_name = {});

// A user's file replaced atomically with the given bytes. A symbolic link is
// followed; anything but a regular file (or a new name) at the end of it is
// refused. The file keeps what belongs to it: its permissions, its owner and
// group, its extended attributes (its ACL among them) and its other names.
// Where a new file renamed over it cannot keep all of that (the file has more
// than one name, or an owner or attribute the saver cannot give a new file),
// the new content is written into the file itself after its old content was
// copied to a backup beside it (name~, or name~1 and on when that is taken);
// the backup goes once the new content is on the disk, and on a failure the
// old content is put back. Should that fail too, the backup stays and the
// error names it. On failure a WriteError names path and the reason.
void write_file_atomically(const std::string& path, const std::string& bytes);
void write_file_atomically(const std::string& path, const ContentProducer& produce);

}  // namespace platform
