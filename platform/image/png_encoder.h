#pragma once
// Writing of pixels as a PNG file in pieces, in plain C++ with zlib and no
// toolkit, tuned for chip sheets: each row is filtered against the one above
// it (tiles repeat vertically, so the differences are mostly zero or the same
// short runs) and deflated at a middle level, which on such sheets is faster
// than the usual adaptive filters at the default level, and smaller.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform::png {

// Each call fills the buffer with the next bytes of the file and returns how
// many, 0 at the end. pixels holds width * height 0xAARRGGBB values, rows top
// first; with alpha the file has 8-bit RGBA pixels, else 8-bit RGB. A zlib
// failure (only memory can run out) throws std::bad_alloc.
class Encoder {
public:
    Encoder(int width, int height, const std::uint32_t* pixels, bool alpha);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    std::size_t next(std::span<std::uint8_t> buffer);

    // Rows deflated so far; may be read from another thread.
    int rows_done() const { return rows_done_.load(std::memory_order_relaxed); }

private:
    void fill_chunk();
    void filter_row(int y);

    int width_;
    int height_;
    const std::uint32_t* pixels_;
    int channels_;
    struct Stream;
    std::unique_ptr<Stream> stream_;
    std::vector<std::uint8_t> rows_[2];  // this row and the one above, unfiltered, after a filter byte
    std::vector<std::uint8_t> filtered_;
    std::vector<std::uint8_t> pending_;  // bytes made but not given out yet
    std::size_t given_ = 0;
    int next_row_ = 0;
    bool finished_ = false;
    bool ended_ = false;
    std::atomic<int> rows_done_{0};
};

// The whole file into memory (tests and tools).
std::vector<std::uint8_t> encode(int width, int height, const std::uint32_t* pixels, bool alpha);

}  // namespace platform::png
