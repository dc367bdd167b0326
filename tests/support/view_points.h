#pragma once
// Client coordinates of the chips of the two views, so that a test names the
// chip it points at instead of working out its pixel. Both views show their
// first chip 8 pixels from the top, the edit view 8 pixels from the left and
// the material view 400; chips are 32 pixels square.
namespace test {

// The x of the pixel dx to the right of the left edge of edit view column col.
constexpr int edit_view_x(int col, int dx = 0) { return 8 + 32 * col + dx; }
// The same in the material view.
constexpr int material_view_x(int col, int dx = 0) { return 400 + 32 * col + dx; }
// The y of the pixel dy below the top edge of view row row, in either view.
constexpr int view_y(int row, int dy = 0) { return 8 + 32 * row + dy; }

}  // namespace test
