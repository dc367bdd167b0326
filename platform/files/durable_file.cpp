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

bool make_private_folder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (std::filesystem::is_directory(folder, error)) {
        ::chmod(folder.c_str(), 0700);
        return true;
    }
    return false;
}

}  // namespace

std::string state_folder(const std::string& program)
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
    return make_private_folder(folder) ? folder : std::string();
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
