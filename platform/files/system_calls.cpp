#include "platform/files/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

#include "platform/runtime_error.h"

namespace platform {

std::string system_reason(int error) { return std::system_category().message(error); }

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

void write_all(const std::string& path, int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError(path, system_reason(errno));
        }
        if (n == 0)
            throw WriteError(path, system_reason(EIO));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

const char* kind_of(unsigned mode)
{
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}

bool sync_folder(const std::string& folder)
{
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A folder we may write in but not read cannot be opened to be
        // flushed; that is no fault of the disk.
        return errno == EACCES;
    }
    // File systems that cannot flush a folder say so with EINVAL.
    return ::fsync(fd.get()) == 0 || errno == EINVAL || errno == ENOTSUP;
}

void Descriptor::reset()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

}  // namespace platform
