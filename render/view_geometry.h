#pragma once
// Where the two views and their rulers lie in the window, in client pixels:
// one home for the numbers that drawing, the pointer and scrolling share.

namespace render {

// Both views are square: view_chips chips of 32 pixels across.
inline constexpr float view_pixels = 352;
inline constexpr float view_chips = 11;

// The views' top-left corners.
inline constexpr float view_top = 8;
inline constexpr float edit_view_left = 8;
inline constexpr float material_view_left = 400;
// The material view lies twelve chips and eight pixels right of the edit view.
inline constexpr float material_offset_chips = 12;
inline constexpr float material_offset_pixels = 8;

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

}  // namespace render
