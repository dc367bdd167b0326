/*
 * Defines C library calls under their own names, so that the program's calls arrive here first and
 * are forwarded to the next definition unless a rule applies. A FailingCall publishes its rule
 * through one atomic pointer and withdraws it when destroyed. The wrappers consult that pointer on
 * every call and compare the kind of call and the path, which for a descriptor comes from
 * /proc/self/fd. A match counts a hit and returns -1 with the rule's errno, except in mmap, which
 * lets the mapping succeed and then cuts the file.
 */
#include "faults/failing_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// What one FailingCall asks for. Only hits changes once the rule is published, and it is atomic
// because wrappers may run on several threads.
struct Rule {
    test::Call call;
    std::string prefix;
    int error;
    std::atomic<int> hits{0};
};

// Null while no FailingCall lives, and every call then passes through. The FailingCall that set
// the rule owns it and deletes it.
std::atomic<Rule*> active{nullptr};

template <typename F>
F next_definition(const char* name)
{
    // RTLD_NEXT searches behind the object that holds this code. An ordinary lookup by name could
    // find the wrapper itself, which would then call itself without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Compares characters, not folders: the prefix /tmp/a also matches /tmp/ab. A relative path is
// joined to the current folder first, but "." and ".." in it are not resolved.
bool path_matches(const Rule& rule, const char* path)
{
    if (!path)
        return false;
    if (path[0] == '/')
        return std::string_view(path).starts_with(rule.prefix);
    char here[4096];
    if (!::getcwd(here, sizeof here))
        return false;
    return (std::string(here) + "/" + path).starts_with(rule.prefix);
}

bool fd_matches(const Rule& rule, int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink writes no terminating NUL, so one byte is kept free for it.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return path_matches(rule, target);
}

// The active rule when it applies to this call on this path or descriptor.
Rule* applies(test::Call call, const char* path, int fd = -1)
{
    Rule* rule = active.load();
    if (!rule || rule->call != call)
        return nullptr;
    // A path decides alone when there is one; the descriptor is looked at only when the path is
    // null.
    if (path ? !path_matches(*rule, path) : !fd_matches(*rule, fd))
        return nullptr;
    ++rule->hits;
    return rule;
}

}  // namespace

namespace test {

FailingCall::FailingCall(Call call, std::string path_prefix, int error)
{
    Rule* expected = nullptr;
    // The exchange succeeds only while the pointer is null, so a second FailingCall throws and the
    // first rule stays in force.
    if (!active.compare_exchange_strong(expected, new Rule{call, std::move(path_prefix), error}))
        throw std::logic_error("one failing call at a time");
}

FailingCall::~FailingCall() { delete active.exchange(nullptr); }

int FailingCall::hits() const { return active.load()->hits.load(); }

}  // namespace test

extern "C" {

int open(const char* path, int flags, ...)
{
    static const auto real = next_definition<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    // O_TMPFILE is made of several bits, O_DIRECTORY among them, so only a comparison with the
    // whole mask tells an unnamed file from a folder being opened.
    const test::Call call = (flags & O_TMPFILE) == O_TMPFILE ? test::Call::open_unnamed : test::Call::open;
    if (const Rule* rule = applies(call, path)) {
        // Set after applies, whose own system calls may change errno.
        errno = rule->error;
        return -1;
    }
    return real(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto real = next_definition<ssize_t (*)(int, void*, size_t)>("read");
    if (const Rule* rule = applies(test::Call::read, nullptr, fd)) {
        errno = rule->error;
        return -1;
    }
    return real(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    static const auto real = next_definition<ssize_t (*)(int, const void*, size_t)>("write");
    if (const Rule* rule = applies(test::Call::write, nullptr, fd)) {
        errno = rule->error;
        return -1;
    }
    return real(fd, buffer, count);
}

int fdatasync(int fd)
{
    static const auto real = next_definition<int (*)(int)>("fdatasync");
    if (const Rule* rule = applies(test::Call::fdatasync, nullptr, fd)) {
        errno = rule->error;
        return -1;
    }
    return real(fd);
}

int fsync(int fd)
{
    static const auto real = next_definition<int (*)(int)>("fsync");
    if (const Rule* rule = applies(test::Call::fsync, nullptr, fd)) {
        errno = rule->error;
        return -1;
    }
    return real(fd);
}

int close(int fd)
{
    static const auto real = next_definition<int (*)(int)>("close");
    // The rule is matched before the real close, since afterwards /proc/self/fd has no entry left
    // to read the path from.
    if (const Rule* rule = applies(test::Call::close, nullptr, fd)) {
        real(fd);  // the descriptor is gone all the same, as after a real failure
        errno = rule->error;
        return -1;
    }
    return real(fd);
}

int rename(const char* from, const char* to) noexcept
{
    static const auto real = next_definition<int (*)(const char*, const char*)>("rename");
    Rule* rule = active.load();
    // Either name can match, so a rule on the target folder also catches a file moved in from
    // elsewhere. As applies takes a single path, its steps are repeated here, and a rename that
    // matches on both sides still counts once.
    if (rule && rule->call == test::Call::rename && (path_matches(*rule, from) || path_matches(*rule, to))) {
        ++rule->hits;
        errno = rule->error;
        return -1;
    }
    return real(from, to);
}

int flock(int fd, int operation) noexcept
{
    static const auto real = next_definition<int (*)(int, int)>("flock");
    if (const Rule* rule = applies(test::Call::flock, nullptr, fd)) {
        errno = rule->error;
        return -1;
    }
    return real(fd, operation);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept
{
    static const auto real = next_definition<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
    // The file must be whole while it is mapped and is cut only afterwards; touching a mapped page
    // that lies wholly past the new end then raises SIGBUS. Failed and anonymous mappings count no
    // hit, and the rule's error is not used.
    void* mapped = real(address, length, protection, flags, fd, offset);
    if (mapped != MAP_FAILED && fd >= 0 && applies(test::Call::truncate_after_mmap, nullptr, fd)) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096];
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            ::truncate(target, 4096);
        }
    }
    return mapped;
}

}  // extern "C"
