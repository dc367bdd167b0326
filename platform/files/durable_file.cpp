#include "platform/files/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/runtime_error.h"

namespace platform {

namespace {

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is durable once the folder that holds the name is flushed.
void sync_folder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void write_all(int fd, const char* data, std::size_t size, const std::string& path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError(path, std::strerror(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Makes the folder and its missing parents (each new one readable by the
// user only, as the desktop's base folders are to be made); a folder that
// exists keeps its mode. The folder itself must be the user's own and no
// link: where the state folder is shared, another user could otherwise
// point it, or plant a link in it, at a file of ours. Empty when it is
// usable, else why not.
std::string make_private_folder(const std::string& folder)
{
    std::string path;
    std::size_t from = 1;
    while (from <= folder.size()) {
        std::size_t slash = folder.find('/', from);
        if (slash == std::string::npos)
            slash = folder.size();
        path = folder.substr(0, slash);
        from = slash + 1;
        if (path.empty() || path.back() == '/')
            continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return path + ": " + std::strerror(errno);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return folder + ": " + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return folder + ": it is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return folder + ": it is not a folder";
    if (info.st_uid != ::geteuid())
        return folder + ": it belongs to another user";
    return {};
}

}  // namespace

std::string state_folder(const std::string& program, std::string* problem)
{
    std::string base;
    const char* state_home = std::getenv("XDG_STATE_HOME");
    if (state_home && state_home[0] == '/') {
        base = state_home;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/.local/state";
    }
    const std::string folder = base + "/" + program;
    const std::string refused = make_private_folder(folder);
    if (problem)
        *problem = refused;
    return refused.empty() ? folder : std::string();
}

std::vector<std::string> files_in_folder(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            names.push_back(it->path().filename().string());
    }
    return names;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

DurableFile::~DurableFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

DurableFile::DurableFile(DurableFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1))
{
}

DurableFile& DurableFile::operator=(DurableFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DurableFile DurableFile::replace(const std::string& path, const ContentProducer& produce,
                                 const std::function<bool()>& keep_going)
{
    const std::string temporary = path + ".tmp";
    DurableFile file;
    file.path_ = path;
    // Made anew, never opened through whatever stands at the name: one left
    // by a killed run goes first.
    ::unlink(temporary.c_str());
    file.fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file.fd_ < 0)
        throw WriteError(path, std::strerror(errno));
    try {
        std::vector<char> buffer(std::size_t{1} << 20);
        for (;;) {
            if (keep_going && !keep_going()) {
                ::unlink(temporary.c_str());
                return DurableFile();
            }
            const std::size_t produced = produce(std::span<char>(buffer));
            if (produced == 0)
                break;
            write_all(file.fd_, buffer.data(), produced, path);
        }
        if (::fsync(file.fd_) != 0)
            throw WriteError(path, std::strerror(errno));
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw WriteError(path, std::strerror(errno));
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    sync_folder(folder_of(path));
    return file;
}

void DurableFile::append(std::span<const char> bytes)
{
    if (fd_ < 0)
        throw WriteError(path_, "not open");
    write_all(fd_, bytes.data(), bytes.size(), path_);
}

void DurableFile::sync()
{
    if (fd_ >= 0 && ::fdatasync(fd_) != 0)
        throw WriteError(path_, std::strerror(errno));
    // Appends to a file whose name was removed (its folder deleted) succeed,
    // and reach nobody.
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_nlink == 0)
        throw WriteError(path_, std::strerror(ENOENT));
}

void DurableFile::remove()
{
    if (fd_ < 0)
        return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    sync_folder(folder_of(path_));
}

}  // namespace platform
