/*
 * Asks lstat about the name; one that cannot be examined counts as no link.
 */
#include "platform/files/file_kind.h"

#include <sys/stat.h>

namespace platform {

bool is_symbolic_link(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace platform
