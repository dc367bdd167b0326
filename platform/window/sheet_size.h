#pragma once
// A sheet's size in chips as the size dialogs ask for it, where the old
// pixels stay when the canvas changes size, and which sizes they refuse.
#include <string>

namespace platform {

// Chips are squares of this many pixels at least and at most.
inline constexpr int min_chip_pixels = 4;
inline constexpr int max_chip_pixels = 256;

// Where the old pixels stay in a resized canvas, across and down: 0 at the
// left or top edge, 1 in the middle, 2 at the right or bottom edge.
struct SheetSize {
    int width = 0;   // chips
    int height = 0;  // chips
    int anchor_x = 0;
    int anchor_y = 0;
    int chip_pixels = 0;  // the side of those chips; 0 when it is the side they have now

    bool operator==(const SheetSize&) const = default;
};

// The largest sheet in chips of this many pixels: by side and in all, as the
// bitmap objects take them.
int max_sheet_side_chips(int chip_pixels);
long long max_sheet_chips(int chip_pixels);

// Why a sheet of this many chips (of a chip size in range) cannot be made, or
// chips of this many pixels not be had, in one line for the user; empty when
// it can.
std::string sheet_size_refusal(int width_chips, int height_chips, int chip_pixels);

}  // namespace platform
