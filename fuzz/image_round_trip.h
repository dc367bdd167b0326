// The one body of the image decoders' fuzz targets. A decoded image must have
// exactly width x height pixels, all opaque unless the decoder says it has
// alpha, and, when small, survive our own encoder unchanged. A refused file
// must leave the image empty and say why.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace fuzz {

// Below the loaders' limit: a few bytes of RLE or deflate may claim a huge
// valid image, and filling one of the largest on every run would stall the
// search.
inline constexpr std::int64_t pixel_limit = std::int64_t{1} << 18;

// `decode(bytes, image, reason, limit)` is the decoder under test;
// `encode(image)` gives the bytes our own encoder makes of a decoded image.
template <class Image, class Decode, class Encode>
int check_round_trip(std::span<const std::uint8_t> data, Decode decode, Encode encode)
{
    Image image;
    std::string reason;
    if (!decode(data, image, &reason, pixel_limit)) {
        if (image.width != 0 || image.height != 0 || !image.pixels.empty() || reason.empty())
            std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        std::abort();
    // Per-pixel checks only on small images: every comparison here is traced.
    if (image.pixels.size() <= 1u << 16) {
        if (!image.alpha)
            for (std::uint32_t px : image.pixels)
                if ((px >> 24) != 0xFF)
                    std::abort();
        const auto file = encode(image);
        Image again;
        if (!decode(std::span<const std::uint8_t>(file), again, nullptr, pixel_limit) || again.width != image.width ||
            again.height != image.height || again.pixels != image.pixels)
            std::abort();
    }
    return 0;
}

}  // namespace fuzz
