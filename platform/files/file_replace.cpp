#include "platform/files/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/file_keeping.h"
#include "platform/files/system_calls.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

// Temporary files are named .quillox-<process id>-<six letters>.tmp.
constexpr std::string_view temp_prefix = ".quillox-";
constexpr std::string_view temp_suffix = ".tmp";

// The names this process has in use right now: another thread may be
// replacing a file in the same folder while stale temporaries are removed.
std::mutex names_mutex;
std::set<std::string> names_in_use;

// The process id in a name of the temporary-file pattern, or -1.
long temp_owner(std::string_view name)
{
    if (!name.starts_with(temp_prefix) || !name.ends_with(temp_suffix))
        return -1;
    name.remove_prefix(temp_prefix.size());
    name.remove_suffix(temp_suffix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6)
        return -1;
    long pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 1'000'000'000)
            return -1;
        pid = pid * 10 + (c - '0');
    }
    for (const char c : name.substr(dash + 1))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return -1;
    return pid;
}

// Removes what replacements of this program left in folder when they were
// killed: its own that no thread uses now, and those of processes that are gone.
void remove_stale_temporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const long pid = temp_owner(entry->d_name);
        if (pid <= 0)
            continue;
        if (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            stale.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
    const std::lock_guard lock(names_mutex);
    for (const std::string& path : stale)
        if (names_in_use.count(path) == 0)
            ::unlink(path.c_str());
}

std::string temp_name(const std::string& folder)
{
    static std::mutex random_mutex;
    static std::minstd_rand random(std::random_device{}());
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + "/" + std::string(temp_prefix) + std::to_string(::getpid()) + "-";
    const std::lock_guard lock(random_mutex);
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name + std::string(temp_suffix);
}

// Gives a fresh temporary name in folder to what make creates there (it returns
// false with errno set when it could not); the name counts as in use until released.
template <typename Make>
std::string claim_name(const std::string& error_name, const std::string& folder, Make make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temp_name(folder);
        {
            const std::lock_guard lock(names_mutex);
            names_in_use.insert(name);
        }
        if (make(name))
            return name;
        const int error = errno;
        {
            const std::lock_guard lock(names_mutex);
            names_in_use.erase(name);
        }
        if (error != EEXIST)
            throw WriteError(error_name, system_reason(error));
    }
    throw WriteError(error_name, "no name for a temporary file is free");
}

// A file of ours under a temporary name: removed when the object goes,
// unless it was renamed away first.
class TempName {
public:
    TempName() = default;
    explicit TempName(std::string path) : path_(std::move(path)) {}
    ~TempName() { forget(true); }
    TempName(const TempName&) = delete;
    TempName& operator=(const TempName&) = delete;
    TempName& operator=(TempName&& other) noexcept
    {
        forget(true);
        path_ = std::exchange(other.path_, {});
        return *this;
    }
    const std::string& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    // The name is no longer ours: it was renamed away (or is to be removed).
    void forget(bool remove)
    {
        if (path_.empty())
            return;
        if (remove)
            ::unlink(path_.c_str());
        const std::lock_guard lock(names_mutex);
        names_in_use.erase(std::exchange(path_, {}));
    }

private:
    std::string path_;
};

// The new content while it is written: an unnamed file where the system has
// them (nothing is left behind should the program be killed meanwhile), else
// a fresh name made exclusively.
class TempFile {
public:
    TempFile(const std::string& error_name, const std::string& folder, unsigned mode) : error_name_(error_name)
    {
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd_ = Descriptor(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            if (fd_.get() >= 0)
                return;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                throw WriteError(error_name_, system_reason(errno));
        }
        name_ = TempName(claim_name(error_name_, folder, [&](const std::string& name) {
            fd_ = Descriptor(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            return fd_.get() >= 0;
        }));
    }

    int fd() const { return fd_.get(); }

    // Gives an unnamed file its name in the folder, now that it is complete.
    void name(const std::string& folder)
    {
        if (!name_.empty())
            return;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        name_ = TempName(claim_name(error_name_, folder, [&](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        }));
    }

    void close()
    {
        // The descriptor is gone whatever close says; an error is the file
        // system's last word on the data (a quota met at close, on a network share).
        if (::close(fd_.release()) != 0 && errno != EINTR)
            throw WriteError(error_name_, system_reason(errno));
    }
    Descriptor take_descriptor() { return std::move(fd_); }

    void rename_to(const std::string& target)
    {
        if (::rename(name_.path().c_str(), target.c_str()) != 0)
            throw WriteError(error_name_, system_reason(errno));
        name_.forget(false);
    }

private:
    std::string error_name_;
    TempName name_;
    Descriptor fd_;
};

// A second name for the file at target while the new one takes its place, so
// that a replacement whose folder cannot be flushed puts the old file back.
// None when there is no old file or the file system has no hard links.
TempName keep_old(const std::string& target, const std::string& folder)
{
    try {
        return TempName(claim_name(target, folder,
                                   [&](const std::string& name) { return ::link(target.c_str(), name.c_str()) == 0; }));
    } catch (const WriteError&) {
        return {};
    }
}

// Follows symbolic links to the file that is to be replaced, as far as they
// lead; info describes it when it exists.
std::string resolve_target(const std::string& path, struct stat& info, bool& exists)
{
    std::string target = path;
    for (int depth = 0; depth < 40; ++depth) {
        if (::lstat(target.c_str(), &info) != 0) {
            const int error = errno;
            if (error != ENOENT)
                throw WriteError(path, system_reason(error));
            exists = false;
            return target;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            return target;
        }
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            throw WriteError(path, system_reason(errno));
        const std::string to(link.data(), static_cast<std::size_t>(n));
        target = to.starts_with('/') ? to : folder_of(target) + "/" + to;
    }
    throw WriteError(path, system_reason(ELOOP));
}

}  // namespace

Replacement replace_file(const std::string& target, const ContentProducer& produce, const ReplaceOptions& options,
                         const std::string& error_name)
{
    const std::string& name = error_name.empty() ? target : error_name;
    const std::string folder = folder_of(target);
    remove_stale_temporaries(folder);

    TempFile temp(name, folder, options.mode.value_or(0666));
    // The owner first: a change of owner clears set-id bits the mode may set.
    if (options.carry_over && !options.carry_over(temp.fd()))
        return {};
    if (options.mode && ::fchmod(temp.fd(), *options.mode) != 0)
        throw WriteError(name, system_reason(errno));

    std::vector<char> buffer;
    try {
        buffer.resize(std::size_t{1} << 20);
    } catch (const std::bad_alloc&) {
        throw WriteError(name, "not enough memory");
    }
    for (;;) {
        if (options.keep_going && !options.keep_going())
            return {};
        const std::size_t produced = produce(std::span<char>(buffer));
        if (produced == 0)
            break;
        write_all(name, temp.fd(), buffer.data(), produced);
    }
    // A file system that cannot sync says so with EINVAL; any other error means
    // the data may not be on the disk.
    if (::fdatasync(temp.fd()) != 0 && errno != EINVAL && errno != ENOTSUP)
        throw WriteError(name, system_reason(errno));
    temp.name(folder);
    Descriptor kept;
    if (options.keep_open)
        kept = temp.take_descriptor();
    else
        temp.close();

    TempName old = keep_old(target, folder);
    temp.rename_to(target);
    // Only a flushed folder holds the new name for sure; until then a power
    // cut may bring back the old file, so a failure here is a failed
    // replacement, and the old file goes back to its name.
    if (!sync_folder(folder)) {
        const int error = errno;
        if (!old.empty() && ::rename(old.path().c_str(), target.c_str()) == 0) {
            old.forget(false);
            sync_folder(folder);
        }
        throw WriteError(name, system_reason(error));
    }
    return {true, kept.release()};
}

void write_file_atomically(const std::string& path, const std::string& bytes)
{
    std::size_t done = 0;
    write_file_atomically(path, [&](std::span<char> buffer) {
        const std::size_t n = std::min(buffer.size(), bytes.size() - done);
        std::memcpy(buffer.data(), bytes.data() + done, n);
        done += n;
        return n;
    });
}

void write_file_atomically(const std::string& path, const ContentProducer& produce)
{
    if (path.empty())
        throw WriteError(path, system_reason(ENOENT));
    struct stat info {};
    bool exists = false;
    const std::string target = resolve_target(path, info, exists);
    ReplaceOptions options;
    Descriptor old;  // the old file, read for what the new one takes on
    if (exists) {
        // Only a regular file is replaced: a pipe, a device or a folder under
        // the name would otherwise become a regular file.
        if (S_ISDIR(info.st_mode))
            throw WriteError(path, system_reason(EISDIR));
        if (!S_ISREG(info.st_mode))
            throw WriteError(path, kind_of(info.st_mode));
        if (::access(target.c_str(), W_OK) != 0)
            throw WriteError(path, system_reason(errno));
        options.mode = info.st_mode & 07777;
        // Another name for the file would keep the old content after a rename.
        if (info.st_nlink > 1) {
            write_in_place(path, target, info, produce);
            return;
        }
        old = Descriptor(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        options.carry_over = [&info, &old](int fd) {
            struct stat fresh {};
            if (::fstat(fd, &fresh) != 0)
                return false;
            if ((fresh.st_uid != info.st_uid || fresh.st_gid != info.st_gid) &&
                ::fchown(fd, info.st_uid, info.st_gid) != 0)
                return false;
            // A file that cannot be read gives no attributes to copy.
            return old.get() < 0 || copy_attributes(old.get(), fd);
        };
    }
    if (!replace_file(target, produce, options, path).done)
        write_in_place(path, target, info, produce);
}

}  // namespace platform
