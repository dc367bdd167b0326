#pragma once
// An exclusive lock on a small file, held while the object lives. The system
// releases it when the process ends in any way, so a lock left by a program
// that died never blocks anyone.
#include <string>

namespace platform {

class FileLock {
public:
    enum class State {
        Held,           // this process holds it
        HeldByAnother,  // another process holds it
        Unavailable,    // it cannot be taken: see reason()
    };

    // Tries once, without waiting; creates the file when it is missing, but
    // never through a symbolic link.
    explicit FileLock(std::string path);
    // A held lock removes its file, then lets go.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }
    // Why an unavailable lock could not be taken (read-only folder, a link or
    // a folder at its name, no locks on this file system).
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string reason_;
};

}  // namespace platform
