/*
 * Carries out the zoom and grid commands on the shared editor state. Zooming picks a view and a
 * point in it, finds the next zoom, then moves that view's scroll position to hold the point in
 * place. The command is read from pending_command, which must therefore still hold it when
 * zoom_under_pointer runs. The grid is one flag for both views, so both are redrawn when it flips.
 */
#include "editor/view_commands.h"

#include <algorithm>

#include "editor/commands.h"
#include "editor/main_loop.h"
#include "platform/conversions.h"
#include "platform/window/form.h"
#include "render/view_geometry.h"
#include "render/view_rendering.h"

namespace editor {

namespace {

// A scroll position brought into its bar's range for the view's chips.
std::int16_t in_range(float position, float sheet_pixels, float chip, float view_chips)
{
    // A sheet of 640 pixels with 32-pixel chips has 20 chips, so a view showing 10 scrolls to 10
    // at most. A sheet smaller than the view would give a negative maximum; it becomes 0, which
    // std::clamp needs as its bounds must be in order.
    const int maximum = std::max(platform::to_index(sheet_pixels / chip - view_chips), 0);
    return platform::to_scroll_position(std::clamp(position, 0.0f, static_cast<float>(maximum)));
}

}  // namespace

void zoom_under_pointer(EditorState& state)
{
    const platform::PointerPosition pointer = state.main_form->pointer_position();
    float x = pointer.x;
    float y = pointer.y;
    const bool material = state.views.material.contains(x, y);
    render::View& view = material ? state.views.material : state.views.edit;
    // References, so that the code below serves either view and writes straight into the state.
    std::int16_t& scroll_x = material ? state.material_scroll_x : state.edit_scroll_x;
    std::int16_t& scroll_y = material ? state.material_scroll_y : state.edit_scroll_y;
    const float sheet_width = material ? state.material_sheet_width : state.edit_sheet_width;
    const float sheet_height = material ? state.material_sheet_height : state.edit_sheet_height;
    if (!view.contains(x, y)) {
        x = view.left + view.width / 2;
        y = view.top + view.height / 2;
    }

    const float chip = state.chip_size;
    const std::string& code = state.pending_command;
    // Any command other than reset and zoom in counts as one step out.
    const render::Zoom zoom = code == command::zoom_reset ? render::Zoom{}
                                                          : render::next_zoom(view, code == command::zoom_in ? 1 : -1,
                                                                              chip, sheet_width, sheet_height);
    if (zoom == view.zoom)
        return;
    // Taken before the new zoom is stored, since cell() depends on the view's zoom.
    const float old_cell = view.cell(chip);
    view.zoom = zoom;
    const float new_cell = view.cell(chip);
    // Copies, because scroll_x and scroll_y are overwritten next and the selection's shift needs
    // the old values.
    const std::int16_t old_x = scroll_x;
    const std::int16_t old_y = scroll_y;
    scroll_x = in_range(render::scroll_keeping(old_x, view.left, x, old_cell, new_cell), sheet_width, chip,
                        view.chips_across(chip));
    scroll_y = in_range(render::scroll_keeping(old_y, view.top, y, old_cell, new_cell), sheet_height, chip,
                        view.chips_down(chip));
    if (material) {
        // The selection counts chips from the view's corner: it follows the
        // corner's move, so that it stays on the same sheet chips.
        const float dx = static_cast<float>(old_x - scroll_x);
        const float dy = static_cast<float>(old_y - scroll_y);
        // If the scroll goes from 4 to 6, dx is -2 and a selection at column 5 moves to 3: sheet
        // chip 9 both times.
        state.drag_start_col += dx;
        state.drag_end_col += dx;
        state.drag_start_row += dy;
        state.drag_end_row += dy;
    }
    // Where the next chord of the same Ctrl returns the edit view to.
    state.keyboard.ctrl_origin_x = state.edit_scroll_x;
    state.keyboard.ctrl_origin_y = state.edit_scroll_y;
    fit_views(state);
}

void toggle_grid(EditorState& state)
{
    state.views.grid = !state.views.grid;
    render::redraw_material_view(state);
    render::redraw_edit_view(state);
}

}  // namespace editor
