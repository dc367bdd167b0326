#pragma once
// Reading of PNG files into pixels, every colour type, bit depth and
// interlacing that files come in, exactly: plain C++ over a PNG library and
// zlib, with no toolkit, so that it can be fuzzed and sanitised whole.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/image/pixel_rect.h"

namespace platform::png {

// Pixels are 0xAARRGGBB, not premultiplied, rows top first, no padding.
// Samples of 16 bits are rounded to the nearest 8-bit value; samples of fewer
// than 8 bits are scaled to the full range. A transparent colour (tRNS) makes
// the pixels that match it, compared at the file's own depth, alpha 0 with
// their colour kept. Gamma and colour profiles are not applied: the samples
// are taken as they are stored. alpha tells that the file has an alpha
// channel or a transparent colour, so that pixels may have alphas other than
// 255.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool alpha = false;
};

// True when the bytes start with the PNG signature.
bool looks_like_png(std::span<const std::uint8_t> bytes);

// Decodes a whole PNG file. Returns false (with a short reason) for a file
// that is not a PNG, is damaged or truncated anywhere up to its last image
// data, cannot be read exactly, claims more than pixel_limit pixels (never
// more than max_image_pixels) or needs more memory than can be had; out is
// then left empty.
// done_with, when given, is told the ranges of bytes [begin, end) that the
// decoder will not read again, as it goes, so that the caller can give their
// memory back before the end; one call at a time, the ranges in order.
// A file our encoder wrote is decoded on several threads.
using BytesDone = std::function<void(std::size_t begin, std::size_t end)>;
bool decode(std::span<const std::uint8_t> bytes, Image& out, std::string* reason = nullptr,
            std::int64_t pixel_limit = max_image_pixels, const BytesDone& done_with = {});

}  // namespace platform::png
