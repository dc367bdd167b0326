#include "platform/window/checkerboard.h"

namespace platform {

void compose_over_checkerboard(const std::uint32_t* from, int n, int x, int y, std::uint32_t* to)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t px = from[i];
        const std::uint32_t a = px >> 24;
        if (a == 0xFF) {
            to[i] = px;
            continue;
        }
        const std::uint32_t back = checker_colour(x + i, y);
        // c * a + b * (255 - a) per channel, divided by 255 and rounded without
        // a division: red and blue side by side in one word, green in another.
        std::uint32_t rb = (px & 0xFF00FFu) * a + (back & 0xFF00FFu) * (255 - a) + 0x800080u;
        std::uint32_t g = (px & 0xFF00u) * a + (back & 0xFF00u) * (255 - a) + 0x8000u;
        rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
        g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
        to[i] = 0xFF000000u | rb | g;
    }
}

}  // namespace platform
