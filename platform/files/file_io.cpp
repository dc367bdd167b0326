#include "platform/files/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <new>

#include "platform/files/system_calls.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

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

}  // namespace

std::string read_whole_file(const std::string& path, std::size_t max_bytes)
{
    struct stat info {};
    const Descriptor fd = open_for_reading(path, max_bytes, info);
    return read_all(path, fd.get(), static_cast<std::size_t>(info.st_size), max_bytes);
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

void MappedFile::drop(std::size_t begin, std::size_t end) const
{
    if (!mapped_)
        return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data_);
    const std::uintptr_t from = (start + std::min(begin, size_) + page - 1) / page * page;
    const std::uintptr_t to = (start + std::min(end, size_)) / page * page;
    // Only a hint: the pages of a private read-only mapping come back from
    // the file if touched, so a failure changes nothing but the memory held.
    if (from < to)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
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
