#pragma once
// Writing of pixels as 24-bit and 32-bit bitmap files, whole or in pieces, in
// plain C++ with no toolkit. Apart from the decoder: saving needs none of the
// many layouts that reading must take.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::bmp {

// Encodes an uncompressed 24-bit bitmap file: 14-byte file header, 40-byte
// information header, pixel data at offset 54, rows bottom first, each padded
// to 4 bytes. pixels holds width * height values, rows top first.
std::vector<std::uint8_t> encode_24bit(int width, int height, const std::uint32_t* pixels);

// The same file in pieces, so that a large sheet can be written without a
// second copy of it in memory: each call fills the buffer with the next bytes
// of the file (whole rows where they fit) and returns how many, 0 at the end.
class Encoder24 {
public:
    Encoder24(int width, int height, const std::uint32_t* pixels);
    std::size_t next(std::span<std::uint8_t> buffer);
    int rows_done() const { return next_row_; }

private:
    int width_;
    int height_;
    const std::uint32_t* pixels_;
    std::size_t stride_;
    std::size_t header_left_;        // header bytes not yet given out
    int next_row_ = 0;               // in file order, bottom row first
    std::vector<std::uint8_t> row_;  // a row that did not fit a small buffer
    std::size_t row_given_ = 0;
};

// Encodes an uncompressed 32-bit bitmap file with an alpha channel: 14-byte
// file header, 124-byte version 5 information header with bit fields for
// 0xAARRGGBB pixels and the sRGB colour space, pixel data at offset 138, rows
// bottom first. pixels holds width * height values, rows top first.
std::vector<std::uint8_t> encode_32bit(int width, int height, const std::uint32_t* pixels);

// That file in pieces, as Encoder24 gives its own.
class Encoder32 {
public:
    Encoder32(int width, int height, const std::uint32_t* pixels);
    std::size_t next(std::span<std::uint8_t> buffer);
    int rows_done() const;

private:
    int width_;
    int height_;
    const std::uint32_t* pixels_;
    std::size_t size_;    // of the whole file
    std::size_t at_ = 0;  // bytes given out so far
};

}  // namespace platform::bmp
