#pragma once
// The chips that a straight move of the pointer crosses: a stroke stamps each
// of them, so that a move faster than the pointer's reports leaves no gap.
#include <cstdint>
#include <vector>

namespace pointer {

struct ChipAt {
    std::int32_t col = 0;
    std::int32_t row = 0;
    bool operator==(const ChipAt&) const = default;
};

// The chip holding pixel (x, y) of a grid of chip x chip pixels whose chip
// (0, 0) starts at pixel (0, 0); left of or above it, negative.
ChipAt chip_of(std::int32_t x, std::int32_t y, std::int32_t chip);

// The chips that the line from the centre of pixel `from` to the centre of
// pixel `to` passes through, in order, one neighbour at a time: the chip of
// `from` left out, the chip of `to` last (none when both lie in one chip).
// Where the line runs exactly through a corner, the step is diagonal: the
// two chips beside the corner are only touched, not crossed.
std::vector<ChipAt> chips_crossed(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x, std::int32_t to_y,
                                  std::int32_t chip);

// Whether that line runs through the inside of the box of pixels left to
// right - 1 and top to bottom - 1 (touching its edge is not enough).
bool line_meets_box(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x, std::int32_t to_y, std::int32_t left,
                    std::int32_t top, std::int32_t right, std::int32_t bottom);

}  // namespace pointer
