#pragma once
// Reading files: whole-file reads, and reads through a memory mapping that
// survives the file shrinking under it. (Writing is in file_replace.h.)
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace platform {

// Files are opened without blocking and read only when they are regular
// files: a named pipe, a device or a folder is refused at once, as a file that
// cannot be read. A file larger than max_bytes is refused before it is read.
// Every refusal is a ReadError, which tells a missing file from the others.
inline constexpr std::size_t no_size_limit = static_cast<std::size_t>(-1);

// The whole content of a file, as bytes.
std::string read_whole_file(const std::string& path, std::size_t max_bytes = no_size_limit);

// A whole file mapped into memory for reading, while the object lives (files
// that cannot be mapped are read instead). Refused as read_whole_file refuses.
// Should the file shrink while it is mapped, the pages it lost read as zeros
// instead of ending the program, and intact() turns false: whatever was read
// from it is then to be thrown away.
//
// A file whose size reads as 0 though it has content (a pseudo file, as under
// /proc) cannot be mapped and has no size to check: its first bytes are read,
// and unsized_bound, when given, tells from them how many bytes in all the
// content can need; reading stops there.
using ReadBound = std::function<std::size_t(std::span<const std::uint8_t> first_bytes)>;
class MappedFile {
public:
    explicit MappedFile(const std::string& path, std::size_t max_bytes = no_size_limit,
                        const ReadBound& unsized_bound = {});
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    bool intact() const;
    // Gives back the memory of the whole pages within [begin, end), a part
    // read and not needed again; reading it again reads the file anew.
    void drop(std::size_t begin, std::size_t end) const;

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::string copy_;
};

}  // namespace platform
