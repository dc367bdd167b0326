/*
 * Turns floats into whole numbers, each function with its own rounding; the first two throw
 * RuntimeError instead of casting a value that does not fit.
 */
#include "platform/conversions.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/runtime_error.h"

namespace platform {

std::int16_t to_scroll_position(float value)
{
    // std::nearbyint rounds in the current mode, which is to-nearest-even.
    const float rounded = std::nearbyint(value);
    // Written as a negated range test so that NaN, which fails both comparisons, throws too.
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() && rounded <= std::numeric_limits<std::int16_t>::max()))
        throw RuntimeError("Overflow: scroll position " + std::to_string(value) + " out of range");
    return static_cast<std::int16_t>(rounded);
}

int to_index(float value)
{
    const float rounded = std::round(value);
    // The largest int, 2147483647, becomes 2147483648 as a float, so the upper bound must be
    // strict.
    if (!(rounded >= static_cast<float>(std::numeric_limits<int>::min()) &&
          rounded < static_cast<float>(std::numeric_limits<int>::max())))
        throw RuntimeError("Overflow: value " + std::to_string(value) + " out of range");
    return static_cast<int>(rounded);
}

std::string number_text(float value)
{
    const long long whole = std::llround(value);
    return (whole < 0 ? "-" : " ") + std::to_string(whole < 0 ? -whole : whole);
}

}  // namespace platform
