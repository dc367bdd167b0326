#pragma once
// Where the two views and their rulers lie in the window, in client pixels:
// one home for the numbers that drawing, the pointer and scrolling share.
#include <algorithm>

namespace render {

// Both views are square, this many pixels across.
inline constexpr float view_pixels = 352;

// How many chips of chip pixels a view shows across (and down): as many whole
// chips as fit and, when the side is no multiple of the chip, the part of one
// more that fits (11 of 32, 22 of 16, 7 and a third of 48). A view chip is
// one when it starts inside the view, as a sheet's last partial chip is.
inline float view_chips(float chip) { return view_pixels / chip; }

// The pixels across (or down) that a frame over span + 1 chips covers from
// view chip first on, cut at the view's far edge.
inline float view_frame_pixels(float first, float span, float chip)
{
    return std::min((span + 1) * chip, view_pixels - first * chip);
}

// The views' top-left corners.
inline constexpr float view_top = 8;
inline constexpr float edit_view_left = 8;
inline constexpr float material_view_left = 400;

// The ruler strips: the column strip below each view's horizontal scroll bar,
// its border line along the bottom; the row strip beside each view's vertical
// scroll bar, its border line along the outer edge.
inline constexpr float column_strip_top = 376;
inline constexpr float column_strip_bottom = 396;
inline constexpr float edit_row_strip_inner = 376;
inline constexpr float edit_row_strip_outer = 396;
inline constexpr float material_row_strip_inner = 768;
inline constexpr float material_row_strip_outer = 788;

// The ruler labels: where each pair's cells start, the first cell this far
// along the strip, each cell the label's 13 x 17 (columns) or 17 x 13 (rows).
inline constexpr float edit_column_labels_left = 0;
inline constexpr float material_column_labels_left = 392;
inline constexpr float edit_row_labels_left = 378;
inline constexpr float material_row_labels_left = 770;
inline constexpr float column_labels_top = 376;
inline constexpr float column_labels_bottom = 392;
inline constexpr float first_label_offset = 9;
inline constexpr float label_cell_across = 12;  // plus one: both edges included
inline constexpr float label_cell_along = 16;
// A label needs its cell and the chip's tick before it: on chips narrower
// than this, only every second or fourth chip is numbered.
inline constexpr float label_room = 14;

}  // namespace render
