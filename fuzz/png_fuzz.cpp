// Bytes to the PNG decoder. A decoded image must have exactly width x height
// pixels, all opaque unless the file has an alpha channel or a transparent
// colour, and, when small, survive our own encoder unchanged. A refused file
// must leave the image empty and say why.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/image/png_decoder.h"
#include "platform/image/png_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace png = platform::png;
    png::Image image;
    std::string reason;
    // Below the loaders' limit: a few bytes of deflate may claim a huge valid
    // image, and filling one of the largest on every run would stall the search.
    constexpr std::int64_t pixel_limit = std::int64_t{1} << 18;
    if (!png::decode(std::span(data, size), image, &reason, pixel_limit)) {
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
        const auto file = png::encode(image.width, image.height, image.pixels.data(), image.alpha);
        png::Image again;
        if (!png::decode(file, again) || again.width != image.width || again.height != image.height ||
            again.pixels != image.pixels)
            std::abort();
    }
    return 0;
}
