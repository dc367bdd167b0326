// Bytes to the PNG decoder, checked as every image decoder is
// (image_round_trip.h): all opaque unless the file has an alpha channel or a
// transparent colour, and a small image survives our own encoder unchanged.
#include <cstdint>
#include <span>

#include "fuzz/image_round_trip.h"
#include "platform/image/png_decoder.h"
#include "platform/image/png_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace png = platform::png;
    return fuzz::check_round_trip<png::Image>(
        std::span(data, size),
        [](auto bytes, png::Image& out, std::string* reason, std::int64_t limit) {
            return png::decode(bytes, out, reason, limit);
        },
        [](const png::Image& image) {
            return png::encode(image.width, image.height, image.pixels.data(), image.alpha);
        });
}
