/*
 * Moves the material or edit view one chip per pending scroll command by changing its stored
 * scroll position, and leaves it alone at the sheet's edge. dispatch_command calls both routines;
 * neither draws or touches a scroll bar, so the new position shows only through what the loop does
 * afterwards.
 */
#include "editor/keyboard_scrolling.h"

#include "editor/commands.h"
#include "platform/conversions.h"
#include "render/view_geometry.h"

namespace editor {

namespace {

// Whether a view whose top-left chip is at `position` can move one chip
// further: its last column (or row) plus one is still short of the sheet's
// size in chips, which may be fractional.
bool can_advance(const EditorState& state, float position, float view_chips, float sheet_pixels)
{
    // With 32-pixel chips and a view 8 chips across, a 320-pixel sheet stops at position 2 (9 < 9
    // fails), while a 336-pixel one, 10.5 chips, goes on to 3 (9 < 9.5) to show its partial last
    // chip.
    return position + view_chips - 1 < sheet_pixels / state.chip_size - 1;
}

}  // namespace

void scroll_material_view(EditorState& state)
{
    // A reference, not a copy: the assignment at the end changes it too, so every test must come
    // before that.
    const std::string& code = state.pending_command;
    std::int16_t* position = nullptr;
    float step = 0;
    if (code == command::scroll_material_up && state.material_scroll_y != 0) {
        position = &state.material_scroll_y;
        step = -1;
    } else if (code == command::scroll_material_left && state.material_scroll_x != 0) {
        position = &state.material_scroll_x;
        step = -1;
    } else if (code == command::scroll_material_right &&
               can_advance(state, state.material_scroll_x, state.views.material.chips_across(state.chip_size),
                           state.material_sheet_width)) {
        position = &state.material_scroll_x;
        step = 1;
    } else if (code == command::scroll_material_down &&
               can_advance(state, state.material_scroll_y, state.views.material.chips_down(state.chip_size),
                           state.material_sheet_height)) {
        position = &state.material_scroll_y;
        step = 1;
    }
    // At an edge the command stays as it was, so the material view is not redrawn.
    if (position == nullptr)
        return;
    *position = platform::to_scroll_position(static_cast<float>(*position) + step);
    // dispatch_command tests for this code right after the call, and sets the bars and redraws in
    // the same pass.
    state.pending_command = command::show_material_view;
}

void scroll_edit_view(EditorState& state)
{
    // The command is left pending: main_loop_pass moves the edit bars only while it is not empty,
    // and the next pass redraws the view.
    const std::string& code = state.pending_command;
    if (code == command::scroll_edit_up && state.edit_scroll_y != 0)
        state.edit_scroll_y = platform::to_scroll_position(static_cast<float>(state.edit_scroll_y) - 1);
    else if (code == command::scroll_edit_left && state.edit_scroll_x != 0)
        state.edit_scroll_x = platform::to_scroll_position(static_cast<float>(state.edit_scroll_x) - 1);
    else if (code == command::scroll_edit_right &&
             can_advance(state, state.edit_scroll_x, state.views.edit.chips_across(state.chip_size),
                         state.edit_sheet_width))
        state.edit_scroll_x = platform::to_scroll_position(static_cast<float>(state.edit_scroll_x) + 1);
    else if (code == command::scroll_edit_down &&
             can_advance(state, state.edit_scroll_y, state.views.edit.chips_down(state.chip_size),
                         state.edit_sheet_height))
        state.edit_scroll_y = platform::to_scroll_position(static_cast<float>(state.edit_scroll_y) + 1);
}

}  // namespace editor
