#pragma once
// Makes a system call fail on chosen files while an object lives, as a failing
// disk or a full quota would. The test executable that links failing_calls.cpp
// puts its own versions of these calls in front of the C library's; they pass
// every call through unchanged unless a FailingCall asks otherwise.
#include <string>

namespace test {

enum class Call {
    open,          // opening a file by name
    open_unnamed,  // opening an unnamed temporary file (O_TMPFILE) in a folder
    read,
    write,
    fdatasync,
    fsync,  // the program flushes folders with it (files with fdatasync)
    close,
    rename,
    flock,
    truncate_after_mmap,  // not a failure: the file is cut to its first 4096 bytes right after it is mapped
};

class FailingCall {
public:
    // Calls on paths that start with path_prefix (for calls on a descriptor,
    // the path it was opened with) fail with error. One at a time.
    FailingCall(Call call, std::string path_prefix, int error = 0);
    ~FailingCall();
    FailingCall(const FailingCall&) = delete;
    FailingCall& operator=(const FailingCall&) = delete;

    // How many calls it has made fail (or truncated) so far.
    int hits() const;
};

}  // namespace test
