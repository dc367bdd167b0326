// Writes a width x height 24-bit sheet of chips, each chip a solid colour:
//   quillox_write_sheet PATH WIDTH HEIGHT
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/image/bmp_encoder.h"

// Fills a pixel buffer with 32 x 32 blocks coloured by their column and row, encodes it in memory
// as a 24-bit BMP and writes it to the given path. Text that is no number reads as 0 and is turned
// away with the sizes out of range. The exit code is 2 for bad arguments and 1 for a failed write.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PATH WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "size out of range\n");
        return 2;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned col = static_cast<unsigned>(x / 32), row = static_cast<unsigned>(y / 32);
            // Each channel stays within 32 to 223: column 6 gives red 32 + 222 % 192 = 62.
            pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | ((32 + col * 37 % 192) << 16) |
                                                              ((32 + row * 53 % 192) << 8) |
                                                              (32 + (col + row) * 29 % 192);
        }
    const std::vector<std::uint8_t> file = platform::bmp::encode_24bit(width, height, pixels.data());
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
