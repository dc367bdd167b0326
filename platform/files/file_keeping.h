#pragma once
// What a saved file keeps of the file it replaces: its extended attributes
// (its ACL among them) given to the new file, or, where a new file cannot
// take everything, the new content written into the file itself after a
// backup of the old one beside it.
#include <string>

#include <sys/stat.h>

#include "platform/files/file_replace.h"

namespace platform {

// Gives the file open at to the extended attributes of the file open at from
// (its ACL is one, system.posix_acl_access), and none other that could have
// come to it from its folder (a default ACL). False when one of them cannot
// be read or set: the new file would lose it.
bool copy_attributes(int from, int to);

// Writes what produce makes into the file at target itself (info describes
// it), after its old content was copied to a backup beside it (name~, or
// name~1 and on); the backup goes once the new content is on the disk, and on
// a failure the old content is put back; should that fail too, the backup
// stays and the WriteError, naming path, names it.
void write_in_place(const std::string& path, const std::string& target, const struct stat& info,
                    const ContentProducer& produce);

}  // namespace platform
