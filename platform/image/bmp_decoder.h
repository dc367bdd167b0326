#pragma once
// Reading of bitmap files into pixels, every layout and compression that files
// come in, in plain C++ with no toolkit so that it can be fuzzed and sanitised whole.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/image/pixel_rect.h"

namespace platform::bmp {

// Pixels are 0xAARRGGBB, rows top first, no padding. Only 32-bit files with
// an alpha mask give pixels other alphas than 255; alpha tells they did.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool alpha = false;
};

// True when the bytes start like a bitmap file ("BM").
bool looks_like_bmp(std::span<const std::uint8_t> bytes);

// Decodes a whole bitmap file. Returns false (with a short reason) for a file
// that is not a bitmap, is damaged, claims more than pixel_limit pixels (never
// more than max_image_pixels) or needs more memory than can be had; out is then left
// empty. Pixels that a valid file leaves undefined are black.
// done_with, when given, is told the ranges of bytes [begin, end) that the
// decoder will not read again, as it goes (not for every kind of file), so
// that the caller can give their memory back before the end.
using BytesDone = std::function<void(std::size_t begin, std::size_t end)>;
bool decode(std::span<const std::uint8_t> bytes, Image& out, std::string* reason = nullptr,
            std::int64_t pixel_limit = max_image_pixels, const BytesDone& done_with = {});

}  // namespace platform::bmp
