#pragma once
// The sixteen colours that drawing, the window's background and its controls
// name by index.
#include <cstdint>

namespace platform {

// The colour of a palette index as 0xRRGGBB; an index outside 0..15 is a
// runtime error.
std::uint32_t palette_colour(int index);

// Beyond the client image the window shows silver (index 14), as 0xAARRGGBB.
inline constexpr std::uint32_t window_silver = 0xFFC0C0C0u;

}  // namespace platform
