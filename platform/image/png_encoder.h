#pragma once
// Writing of pixels as a PNG file in pieces, in plain C++ with zlib and no
// toolkit. The rows are cut into strips that are filtered and deflated on
// several threads at once, each strip a deflate stream of its own ended on a
// byte boundary, so that the strips put one after another make the one
// stream every reader expects. Each strip's first row refers to no row above
// it and the strips' layout is noted in a chunk of our own, so that our
// reader can inflate the strips at once too; other readers see a plain file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform::png {

// The chunk that tells how the image data is cut into strips: its type, and
// its data as two big-endian 32-bit numbers, the rows of each strip but the
// last, and the number of strips. The image data then comes as one chunk of
// the stream's 2-byte header, one chunk per strip, and one chunk of the
// stream's 4-byte checksum.
inline constexpr char strips_chunk[5] = "stRP";

// Each call fills the buffer with the next bytes of the file and returns how
// many, 0 at the end. pixels holds width * height 0xAARRGGBB values, rows top
// first; with alpha the file has 8-bit RGBA pixels, else 8-bit RGB. A zlib
// failure (only memory can run out) throws std::bad_alloc. threads is the
// most threads to deflate on (0: as many as the machine has cores, up to 8).
class Encoder {
public:
    Encoder(int width, int height, const std::uint32_t* pixels, bool alpha, int threads = 0);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    std::size_t next(std::span<std::uint8_t> buffer);

    // Rows deflated and handed out so far; may be read from another thread.
    int rows_done() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The whole file into memory (tests and tools).
std::vector<std::uint8_t> encode(int width, int height, const std::uint32_t* pixels, bool alpha, int threads = 0);

}  // namespace platform::png
