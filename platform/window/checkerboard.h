#pragma once
// How the views show pixels that are not opaque: blended by their alpha over
// a checkerboard of light grey and white squares that moves with the sheet.
#include <cstdint>

namespace platform {

inline constexpr int checker_square = 8;  // pixels on a side
inline constexpr std::uint32_t checker_light = 0xFFFFFFFFu;
inline constexpr std::uint32_t checker_grey = 0xFFCCCCCCu;

// The checkerboard's colour at sheet pixel (x, y), x and y not negative.
inline std::uint32_t checker_colour(int x, int y)
{
    return ((static_cast<unsigned>(x) / checker_square ^ static_cast<unsigned>(y) / checker_square) & 1)
               ? checker_grey
               : checker_light;
}

// n 0xAARRGGBB pixels of a sheet row, the first at sheet (x, y), as shown:
// opaque ones unchanged, the others over the checkerboard. Results are
// opaque 0xFFRRGGBB.
void compose_over_checkerboard(const std::uint32_t* from, int n, int x, int y, std::uint32_t* to);

}  // namespace platform
