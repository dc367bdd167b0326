#include "platform/files/durable_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/files/system_calls.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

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
            return path + ": " + system_reason(errno);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return folder + ": " + system_reason(errno);
    if (S_ISLNK(info.st_mode))
        return folder + ": it is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return folder + ": it is not a folder";
    if (info.st_uid != ::geteuid())
        return folder + ": it belongs to another user";
    return {};
}

}  // namespace

namespace {

// The desktop's folder named by the variable, or the one under the home folder.
std::string desktop_folder(const char* variable, const char* under_home, const std::string& program,
                           std::string* problem)
{
    std::string base;
    const char* named = std::getenv(variable);
    if (named && named[0] == '/') {
        base = named;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + under_home;
    }
    const std::string folder = base + "/" + program;
    const std::string refused = make_private_folder(folder);
    if (problem)
        *problem = refused;
    return refused.empty() ? folder : std::string();
}

}  // namespace

std::string state_folder(const std::string& program, std::string* problem)
{
    return desktop_folder("XDG_STATE_HOME", "/.local/state", program, problem);
}

std::string config_folder(const std::string& program, std::string* problem)
{
    return desktop_folder("XDG_CONFIG_HOME", "/.config", program, problem);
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
    ReplaceOptions options;
    options.mode = 0600;
    options.keep_going = keep_going;
    options.keep_open = true;
    const Replacement replaced = replace_file(path, produce, options);
    DurableFile file;
    if (replaced.done) {
        file.path_ = path;
        file.fd_ = replaced.fd;
    }
    return file;
}

void DurableFile::append(std::span<const char> bytes)
{
    if (fd_ < 0)
        throw WriteError(path_, "not open");
    write_all(path_, fd_, bytes.data(), bytes.size());
}

void DurableFile::sync()
{
    if (fd_ >= 0 && ::fdatasync(fd_) != 0)
        throw WriteError(path_, system_reason(errno));
    // Appends to a file whose name was removed (its folder deleted) succeed,
    // and reach nobody.
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_nlink == 0)
        throw WriteError(path_, system_reason(ENOENT));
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
