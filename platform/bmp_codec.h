#pragma once
// Reading and writing of bitmap files, in plain C++ with no toolkit, so that it
// can be fuzzed and sanitised whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::bmp {

// Pixels are 0xAARRGGBB, rows top first, no padding. Only 32-bit files with
// an alpha mask give pixels other alphas than 255; alpha tells they did.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool alpha = false;
};

// Largest image any loader accepts, checked before anything is allocated.
inline constexpr std::int64_t max_pixels = std::int64_t{16384} * 16384;
inline constexpr int max_side = 65535;

// True when the bytes start like a bitmap file ("BM").
bool looks_like_bmp(std::span<const std::uint8_t> bytes);

// Decodes a whole bitmap file. Returns false (with a short reason) for a file
// that is not a bitmap, is damaged, claims more than pixel_limit pixels (never
// more than max_pixels) or needs more memory than can be had; out is then left
// empty. Pixels that a valid file leaves undefined are black.
bool decode(std::span<const std::uint8_t> bytes, Image& out, std::string* reason = nullptr,
            std::int64_t pixel_limit = max_pixels);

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

private:
    int width_;
    int height_;
    const std::uint32_t* pixels_;
    std::size_t size_;    // of the whole file
    std::size_t at_ = 0;  // bytes given out so far
};

}  // namespace platform::bmp
