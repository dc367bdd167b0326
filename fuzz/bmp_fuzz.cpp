// Bytes to the bitmap decoder. A decoded image must have exactly width x height
// pixels and, when small, survive our own encoder unchanged: the 24-bit one
// for an opaque image (which must then have no transparent pixel), the 32-bit
// one for an image with alpha. A refused file must leave the image empty.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/image/bmp_decoder.h"
#include "platform/image/bmp_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace bmp = platform::bmp;
    bmp::Image image;
    std::string reason;
    // Below the loaders' limit: a few bytes of RLE may claim a huge valid
    // image, and filling one of the largest on every run would stall the search.
    constexpr std::int64_t pixel_limit = std::int64_t{1} << 18;
    if (!bmp::decode(std::span(data, size), image, &reason, pixel_limit)) {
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
        const auto file = image.alpha ? bmp::encode_32bit(image.width, image.height, image.pixels.data())
                                      : bmp::encode_24bit(image.width, image.height, image.pixels.data());
        bmp::Image again;
        if (!bmp::decode(file, again) || again.width != image.width || again.height != image.height ||
            again.pixels != image.pixels)
            std::abort();
    }
    return 0;
}
