#pragma once
// File access: whole-file reads, reads through a memory mapping, and atomic
// writes (a temporary file renamed over the old one).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace platform {

// The whole content of a file, as bytes. A file that does not exist or cannot
// be read is a runtime error.
std::string read_whole_file(const std::string& path);

// Replaces the file with the given bytes atomically: a temporary file in the
// same folder, renamed over the old one. On failure the old file is unchanged
// and a WriteError names the file and the reason.
void write_file_atomically(const std::string& path, const std::string& bytes);

// The same, with the content made piece by piece: produce fills the buffer it
// is given and returns how many bytes it wrote there, 0 when it is done.
using ContentProducer = std::function<std::size_t(std::span<char> buffer)>;
void write_file_atomically(const std::string& path, const ContentProducer& produce);

// A whole file mapped into memory for reading, while the object lives (files
// that cannot be mapped are read instead). Missing or unreadable: a runtime error.
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::string copy_;
};

}  // namespace platform
