#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The three conversions of a float field that holds a whole number.

// Into a scroll position: nearest, ties to even; a value outside the 16-bit
// range is a runtime error.
std::int16_t to_scroll_position(float value);

// Into an index or a scroll bar range: half away from zero.
int to_index(float value);

// Into pixel coordinates of the drawing and copying operations.
inline float to_pixels(float value) { return value; }

// A whole number as the user sees it: decimal, with one leading sign position
// (a space for zero and positive numbers, "-" for negative ones).
std::string number_text(float value);

}  // namespace platform
