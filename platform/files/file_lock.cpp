#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {

FileLock::FileLock(std::string path) : path_(std::move(path))
{
    // The holder removes the file when it ends, so the file locked may have
    // been removed (or replaced) between the open and the lock: then the lock
    // is worth nothing, and the attempt starts again on the file now there.
    // A link at the name is not followed: a dangling one would have its
    // target created wherever it points.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno;
            reason_ = error == ELOOP    ? "a symbolic link stands at its name"
                      : error == EISDIR ? "a folder stands at its name"
                                        : std::strerror(error);
            return;
        }
        struct stat locked {};
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            reason_ = "it is not a regular file";
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            state_ = error == EWOULDBLOCK ? State::HeldByAnother : State::Unavailable;
            if (state_ == State::Unavailable)
                reason_ = std::strerror(error);
            return;
        }
        struct stat named {};
        if (::lstat(path_.c_str(), &named) == 0 && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            fd_ = fd;
            state_ = State::Held;
            return;
        }
        ::close(fd);
    }
    reason_ = "the file kept changing under the lock";
}

FileLock::~FileLock()
{
    if (fd_ < 0)
        return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

}  // namespace platform
