#pragma once
// The size an image file claims in its header, for the formats whose toolkit
// reader does not tell it before decoding. Plain C++.
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

struct ClaimedSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The width and height in the header of a PNG, GIF, XBM, XPM or PBM/PGM/PPM
// file; nothing for other formats or a header that gives no size. Numbers
// too large for the type are clamped, which no loader accepts anyway.
std::optional<ClaimedSize> claimed_image_size(std::span<const std::uint8_t> bytes);

}  // namespace platform
