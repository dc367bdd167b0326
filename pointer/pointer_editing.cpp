#include "pointer/pointer_editing.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "input/keyboard.h"
#include "platform/conversions.h"
#include "platform/window/form.h"
#include "pointer/stamp_editing.h"
#include "render/view_geometry.h"
#include "render/view_rendering.h"

namespace pointer {

void service_input(editor::EditorState& state)
{
    platform::Form& form = *state.main_form;
    if (form.event_waiting()) {
        form.dispatch_one_event();
    } else {
        input::poll_keyboard(state);
    }
}

void pointer_step(editor::EditorState& state)
{
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    const float view_chips = render::view_pixels / chip;

    // Sample the pointer, relative to the edit view's top-left corner.
    const platform::PointerPosition position = form.pointer_position();
    state.pointer_x = static_cast<float>(position.x) - render::edit_view_left;
    state.pointer_y = static_cast<float>(position.y) - render::view_top;
    state.hover_col = std::floor(state.pointer_x / chip);
    state.hover_row = std::floor(state.pointer_y / chip);
    state.stamp_composite = form.key_down(platform::Key::Shift);

    // The hover frame is as large as the stamp, cut at the view's right and bottom edges.
    state.sel_span_x = state.stamp.plain() ? state.sel_right - state.sel_left : state.stamp.width() / chip - 1;
    state.sel_span_y = state.stamp.plain() ? state.sel_bottom - state.sel_top : state.stamp.height() / chip - 1;
    if (state.hover_col + state.sel_span_x >= view_chips) {
        state.frame_span_x = view_chips - 1 - state.hover_col;
    } else {
        state.frame_span_x = state.sel_span_x;
    }
    if (state.hover_row + state.sel_span_y >= view_chips) {
        state.frame_span_y = view_chips - 1 - state.hover_row;
    } else {
        state.frame_span_y = state.sel_span_y;
    }

    // A chip only partly inside the edit sheet still counts: the quotients are not rounded.
    const bool hover_valid =
        state.hover_col >= 0 && state.hover_col <= view_chips - 1 && state.hover_row >= 0 &&
        state.hover_row <= view_chips - 1 &&
        state.hover_col + static_cast<float>(state.edit_scroll_x) < state.edit_sheet_width / chip &&
        state.hover_row + static_cast<float>(state.edit_scroll_y) < state.edit_sheet_height / chip;

    // Two xor outlines make a frame two pixels thick along the inside of the covered chips;
    // the next copy of the edit view wipes it. A right-button drag shows the
    // chips it picks up instead, as far as the pointer is now.
    pick_step(state, hover_valid);
    if (state.picking == 1) {
        draw_pick_frame(state);
    } else if (hover_valid) {
        draw_stamp_preview(state);
        const float ax = state.hover_col * chip + render::edit_view_left;
        const float ay = state.hover_row * chip + render::view_top;
        const float width = (state.frame_span_x + 1) * chip;
        const float height = (state.frame_span_y + 1) * chip;
        form.xor_frame(platform::to_pixels(ax), platform::to_pixels(ay), platform::to_pixels(ax + width - 1),
                       platform::to_pixels(ay + height - 1));
        const float bx = ax + 1;
        const float by = ay + 1;
        form.xor_frame(platform::to_pixels(bx), platform::to_pixels(by), platform::to_pixels(bx + width - 3),
                       platform::to_pixels(by + height - 3));
    }

    form.pause(3);

    // The material view lies twelve chips and eight pixels right of the edit view.
    state.material_hover_col =
        std::floor((state.pointer_x - render::material_offset_pixels) / chip) - render::material_offset_chips;
    const bool over_material = state.material_hover_col >= 0 && state.material_hover_col <= render::view_chips - 1 &&
                               state.hover_row >= 0 && state.hover_row <= render::view_chips - 1;

    if (form.left_button_down() && state.dragging == 0 && over_material) {
        state.drag_start_col = state.material_hover_col;
        state.drag_start_row = state.hover_row;
        state.dragging = 1;
        // A new selection is a new, unturned stamp.
        if (!state.stamp.plain())
            state.stamp.make_plain();
    }
    // Also runs in the pass that started the drag, so a one-chip selection shows at once.
    if (form.left_button_down() && state.dragging == 1 && over_material) {
        state.drag_end_col = state.material_hover_col;
        state.drag_end_row = state.hover_row;
        render::redraw_material_view(state);
    }
    // Releasing the button also ends the stroke: what it pasted is one step.
    if (!form.left_button_down()) {
        state.dragging = 0;
        state.edit_history.end_stroke(state.edit_bitmap);
    }

    // The first paste of a press lands where the button went down: a press
    // during this pause pastes only over the chip sampled before it.
    if (form.left_button_down() && hover_valid) {
        const std::optional<platform::PointerPosition> press = form.left_press_in_pause();
        const bool press_elsewhere =
            press && (std::floor((static_cast<float>(press->x) - render::edit_view_left) / chip) != state.hover_col ||
                      std::floor((static_cast<float>(press->y) - render::view_top) / chip) != state.hover_row);
        if (!press_elsewhere) {
            paste_selection(state);
        }
    }
}

void paste_selection(editor::EditorState& state)
{
    if (!state.stamp.plain() || state.stamp_composite) {
        paste_stamp(state);
        return;
    }
    const float chip = state.chip_size;
    // The whole selection is copied, also what lands beyond the visible view;
    // only what falls outside either sheet is dropped.
    const float source_x = (static_cast<float>(state.material_scroll_x) + state.sel_left) * chip;
    const float source_y = (static_cast<float>(state.material_scroll_y) + state.sel_top) * chip;
    const float width = (state.sel_right - state.sel_left + 1) * chip;
    const float height = (state.sel_bottom - state.sel_top + 1) * chip;
    const float target_x = (static_cast<float>(state.edit_scroll_x) + state.hover_col) * chip;
    const float target_y = (static_cast<float>(state.edit_scroll_y) + state.hover_row) * chip;
    // The chips it reaches keep their pixels for undo before they change.
    state.edit_history.note_paste(state.edit_bitmap, static_cast<std::int64_t>(target_x),
                                  static_cast<std::int64_t>(target_y), static_cast<std::int64_t>(width),
                                  static_cast<std::int64_t>(height));
    state.edit_bitmap.copy_rect(state.material_bitmap, platform::to_pixels(source_x), platform::to_pixels(source_y),
                                platform::to_pixels(width), platform::to_pixels(height), platform::to_pixels(target_x),
                                platform::to_pixels(target_y));
    render::redraw_edit_view(state);
}

}  // namespace pointer
