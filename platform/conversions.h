#pragma once
#include <cstdint>

namespace platform {

// The three conversions of a float field that holds a whole number.

// Into a scroll position: nearest, ties to even; a value outside the 16-bit
// range is a runtime error.
std::int16_t to_scroll_position(float value);

// Into an index or a scroll bar range: half away from zero.
int to_index(float value);

// Into pixel coordinates of the drawing and copying operations.
inline float to_pixels(float value) { return value; }

}  // namespace platform
