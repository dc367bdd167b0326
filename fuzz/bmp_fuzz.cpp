// Bytes to the bitmap decoder, checked as every image decoder is
// (image_round_trip.h); the re-encoding is the 24-bit bitmap for an opaque
// image and the 32-bit one for an image with alpha.
#include <cstdint>
#include <span>

#include "fuzz/image_round_trip.h"
#include "platform/image/bmp_decoder.h"
#include "platform/image/bmp_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace bmp = platform::bmp;
    return fuzz::check_round_trip<bmp::Image>(
        std::span(data, size),
        [](auto bytes, bmp::Image& out, std::string* reason, std::int64_t limit) {
            return bmp::decode(bytes, out, reason, limit);
        },
        [](const bmp::Image& image) {
            return image.alpha ? bmp::encode_32bit(image.width, image.height, image.pixels.data())
                               : bmp::encode_24bit(image.width, image.height, image.pixels.data());
        });
}
