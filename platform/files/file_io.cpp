#include "platform/files/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime_error.h"

namespace platform {

namespace {

std::string system_reason(int error) { return std::strerror(error); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up, so that closing it can be checked.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

const char* kind_of(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}

// File names are bytes: they are opened as they are, without a round trip
// through text. The open never blocks (a named pipe without a writer would
// wait for one), and only a regular file of at most max_bytes is read.
Descriptor open_for_reading(const std::string& path, std::size_t max_bytes, struct stat& info)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        throw ReadError(path, system_reason(error), error == ENOENT);
    }
    if (::fstat(fd.get(), &info) != 0)
        throw ReadError(path, system_reason(errno), false);
    if (S_ISDIR(info.st_mode))
        throw ReadError(path, system_reason(EISDIR), false);
    if (!S_ISREG(info.st_mode))
        throw ReadError(path, kind_of(info.st_mode), false);
    if (static_cast<std::uintmax_t>(info.st_size) > max_bytes)
        throw ReadError(path, "the file is too large", false);
    return fd;
}

std::string read_all(const std::string& path, int fd, std::size_t expected, std::size_t max_bytes,
                     const ReadBound& unsized_bound = {})
{
    std::string bytes;
    try {
        bytes.reserve(expected);
        char buffer[65536];
        bool bounded = expected != 0 || !unsized_bound;
        for (;;) {
            if (!bounded && bytes.size() >= 1024) {
                // The first bytes of a file of no size tell how much it can hold.
                bounded = true;
                max_bytes = std::min(
                    max_bytes, unsized_bound({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
                if (bytes.size() > max_bytes)
                    throw ReadError(path, "the file is too large", false);
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw ReadError(path, system_reason(errno), false);
            }
            if (n == 0)
                break;
            if (static_cast<std::size_t>(n) > max_bytes - bytes.size())
                throw ReadError(path, "the file is too large", false);
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        throw ReadError(path, "not enough memory to read the file", false);
    }
    return bytes;
}

// ---- Mapped files that shrink while they are read ----
//
// Reading a page of a mapped file past its new end raises SIGBUS. While a
// mapping is guarded, the handler puts zero pages in place of the lost ones
// (from the faulting page to the end of the mapping) and notes the fault; the
// access is then repeated and reads zeros. Faults anywhere else go to the
// handler that was there before. One mapping is guarded at a time.
std::atomic<std::uintptr_t> guarded_begin{0};
std::atomic<std::uintptr_t> guarded_end{0};
std::atomic<std::uintptr_t> guarded_page_mask{0};
std::atomic<bool> guarded_fault{false};
std::atomic<bool> guard_in_use{false};
struct sigaction previous_bus_action {};

void on_bus_error(int signal, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t begin = guarded_begin.load();
    const std::uintptr_t end = guarded_end.load();
    if (begin != 0 && at >= begin && at < end) {
        const std::uintptr_t page = at & ~guarded_page_mask.load();
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED) {
            guarded_fault.store(true);
            return;
        }
    }
    if (previous_bus_action.sa_flags & SA_SIGINFO) {
        previous_bus_action.sa_sigaction(signal, info, context);
        return;
    }
    if (previous_bus_action.sa_handler != SIG_DFL && previous_bus_action.sa_handler != SIG_IGN) {
        previous_bus_action.sa_handler(signal);
        return;
    }
    // Not ours and nobody else's: the repeated access ends the program as usual.
    ::sigaction(SIGBUS, &previous_bus_action, nullptr);
}

bool guard_mapping(const std::uint8_t* data, std::size_t size)
{
    if (guard_in_use.exchange(true))
        return false;
    guarded_page_mask.store(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)) - 1);
    guarded_fault.store(false);
    guarded_begin.store(reinterpret_cast<std::uintptr_t>(data));
    guarded_end.store(reinterpret_cast<std::uintptr_t>(data) + size);
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &previous_bus_action) != 0) {
        guarded_begin.store(0);
        guard_in_use.store(false);
        return false;
    }
    return true;
}

void unguard_mapping()
{
    ::sigaction(SIGBUS, &previous_bus_action, nullptr);
    guarded_begin.store(0);
    guarded_end.store(0);
    guard_in_use.store(false);
}

// ---- Atomic writes ----

// Temporary files of a save are named .quillox-<process id>-<six letters>.tmp.
constexpr std::string_view temp_prefix = ".quillox-";
constexpr std::string_view temp_suffix = ".tmp";

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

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

// Removes what saves of this program left in folder when they were killed: its
// own (no save of this process is under way) and those of processes that are gone.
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
            stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : stale)
        ::unlink((folder + "/" + name).c_str());
}

std::string temp_name(const std::string& folder)
{
    static std::minstd_rand random(std::random_device{}());
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + "/" + std::string(temp_prefix) + std::to_string(::getpid()) + "-";
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name + std::string(temp_suffix);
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

// The temporary file being written; removed unless it was renamed into place.
class TempFile {
public:
    TempFile(const std::string& path, const std::string& folder, mode_t mode) : path_(path)
    {
        // An unnamed file first: nothing is left behind should the program be
        // killed while writing. It gets a name only once it is complete.
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd_ >= 0)
                return;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                throw WriteError(path_, system_reason(errno));
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temp_name(folder);
            fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                name_ = std::move(name);
                return;
            }
            if (errno != EEXIST)
                throw WriteError(path_, system_reason(errno));
        }
        throw WriteError(path_, "no name for a temporary file is free");
    }
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.empty())
            ::unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }

    // Gives an unnamed file its name in the folder.
    void name(const std::string& folder)
    {
        if (!name_.empty())
            return;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temp_name(folder);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = std::move(name);
                return;
            }
            if (errno != EEXIST)
                throw WriteError(path_, system_reason(errno));
        }
        throw WriteError(path_, "no name for a temporary file is free");
    }

    void close()
    {
        const int fd = std::exchange(fd_, -1);
        // The descriptor is gone whatever close says; an error is the file
        // system's last word on the data (a quota met at close, on a network share).
        if (::close(fd) != 0 && errno != EINTR)
            throw WriteError(path_, system_reason(errno));
    }

    void rename_to(const std::string& target)
    {
        if (::rename(name_.c_str(), target.c_str()) != 0)
            throw WriteError(path_, system_reason(errno));
        name_.clear();
    }

private:
    std::string path_;
    std::string name_;
    int fd_ = -1;
};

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

}  // namespace

std::string read_whole_file(const std::string& path, std::size_t max_bytes)
{
    struct stat info {};
    const Descriptor fd = open_for_reading(path, max_bytes, info);
    return read_all(path, fd.get(), static_cast<std::size_t>(info.st_size), max_bytes);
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
    if (exists) {
        // Only a regular file is replaced: a pipe, a device or a folder under
        // the name would otherwise become a regular file.
        if (S_ISDIR(info.st_mode))
            throw WriteError(path, system_reason(EISDIR));
        if (!S_ISREG(info.st_mode))
            throw WriteError(path, kind_of(info.st_mode));
        if (::access(target.c_str(), W_OK) != 0)
            throw WriteError(path, system_reason(errno));
    }
    const std::string folder = folder_of(target);
    remove_stale_temporaries(folder);

    // A replacement keeps the old file's permissions; a new file gets the usual ones.
    TempFile temp(path, folder, exists ? (info.st_mode & 07777) : 0666);
    if (exists && ::fchmod(temp.fd(), info.st_mode & 07777) != 0)
        throw WriteError(path, system_reason(errno));

    std::vector<char> buffer;
    try {
        buffer.resize(std::size_t{1} << 20);
    } catch (const std::bad_alloc&) {
        throw WriteError(path, "not enough memory");
    }
    for (;;) {
        const std::size_t produced = produce(std::span<char>(buffer));
        if (produced == 0)
            break;
        write_all(path, temp.fd(), buffer.data(), produced);
    }
    // A file system that cannot sync says so with EINVAL; any other error means
    // the data may not be on the disk.
    if (::fdatasync(temp.fd()) != 0 && errno != EINVAL && errno != ENOTSUP)
        throw WriteError(path, system_reason(errno));
    temp.name(folder);
    temp.close();
    temp.rename_to(target);
}

MappedFile::MappedFile(const std::string& path, std::size_t max_bytes, const ReadBound& unsized_bound)
{
    struct stat info {};
    const Descriptor fd = open_for_reading(path, max_bytes, info);
    if (info.st_size > 0) {
        // Populated at once: the file is read whole right after.
        void* data =
            ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
        if (data != MAP_FAILED) {
            if (guard_mapping(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(info.st_size))) {
                data_ = static_cast<const std::uint8_t*>(data);
                size_ = static_cast<std::size_t>(info.st_size);
                mapped_ = true;
                return;
            }
            ::munmap(data, static_cast<std::size_t>(info.st_size));
        }
    }
    copy_ = read_all(path, fd.get(), static_cast<std::size_t>(info.st_size), max_bytes, unsized_bound);
    data_ = reinterpret_cast<const std::uint8_t*>(copy_.data());
    size_ = copy_.size();
}

MappedFile::~MappedFile()
{
    if (mapped_) {
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
        unguard_mapping();
    }
}

bool MappedFile::intact() const { return !mapped_ || !guarded_fault.load(); }

}  // namespace platform
