#pragma once
// The few pieces of plain system-call handling that the file units share: an
// owned descriptor, the system's reason for an error number, a file's folder,
// and writing a buffer whole.
#include <cstddef>
#include <string>
#include <utility>

namespace platform {

// The system's text for an error number (safe from any thread).
std::string system_reason(int error);

// The folder that holds path: "." for a bare name, "/" for a name at the root.
std::string folder_of(const std::string& path);

// Writes every byte, repeating after short writes and interruptions; a write
// that makes no progress is an I/O error. Throws WriteError naming path.
void write_all(const std::string& path, int fd, const char* data, std::size_t size);

// Why a file of this mode (from stat) is no regular file.
const char* kind_of(unsigned mode);

// Flushes a folder's entries to the disk, so that a rename or removal in it
// survives a power cut. False, with errno set, when the disk refused.
bool sync_folder(const std::string& folder);

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up, so that closing it can be checked.
    int release() { return std::exchange(fd_, -1); }
    void reset();

private:
    int fd_;
};

}  // namespace platform
