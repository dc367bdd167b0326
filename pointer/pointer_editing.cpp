#include "pointer/pointer_editing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "editor/commands.h"
#include "input/keyboard.h"
#include "platform/conversions.h"
#include "platform/window/form.h"
#include "platform/window/keys.h"
#include "pointer/chip_path.h"
#include "pointer/fill_tool.h"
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

namespace {

// The pointer sample's fields for a place in client pixels.
void sample_at(editor::EditorState& state, platform::PointerPosition position)
{
    const float chip = state.chip_size;
    const render::View& edit = state.views.edit;
    const render::View& material = state.views.material;
    const auto x = static_cast<float>(position.x);
    const auto y = static_cast<float>(position.y);
    state.pointer_x = x - edit.left;
    state.pointer_y = y - edit.top;
    state.hover_col = edit.column_at(x, chip);
    state.hover_row = edit.row_at(y, chip);
    state.material_hover_col = material.column_at(x, chip);
    state.material_hover_row = material.row_at(y, chip);
}

// Whether the hover chip is a chip of the edit sheet shown in the edit view,
// also the last column or row that the view shows only in part.
// A chip only partly inside the edit sheet, or the view, still counts: the
// quotients are not rounded.
bool hover_chip_valid(const editor::EditorState& state)
{
    const float chip = state.chip_size;
    const render::View& edit = state.views.edit;
    return state.hover_col >= 0 && state.hover_col < edit.chips_across(chip) && state.hover_row >= 0 &&
           state.hover_row < edit.chips_down(chip) &&
           state.hover_col + static_cast<float>(state.edit_scroll_x) < state.edit_sheet_width / chip &&
           state.hover_row + static_cast<float>(state.edit_scroll_y) < state.edit_sheet_height / chip;
}

// The same for the chip under the pointer, which must be over the view
// itself: beside a view that ends inside a chip, the rest of that chip lies
// under the scroll bar.
bool hover_valid(const editor::EditorState& state)
{
    const render::View& edit = state.views.edit;
    return edit.contains(state.pointer_x + edit.left, state.pointer_y + edit.top) && hover_chip_valid(state);
}

bool over_material(const editor::EditorState& state)
{
    const render::View& edit = state.views.edit;
    return state.views.material.contains(state.pointer_x + edit.left, state.pointer_y + edit.top);
}

// Whether a move of the pointer from one place to another (relative to the
// edit view) passes the hover chip where the view shows it. Only a chip that
// the view's edge cuts can be crossed outside the view.
bool crossed_in_view(const editor::EditorState& state, std::int32_t from_x, std::int32_t from_y, std::int32_t to_x,
                     std::int32_t to_y)
{
    const render::View& edit = state.views.edit;
    const auto cell = static_cast<std::int32_t>(edit.cell(state.chip_size));
    const auto width = static_cast<std::int32_t>(edit.width);
    const auto height = static_cast<std::int32_t>(edit.height);
    const auto left = static_cast<std::int32_t>(state.hover_col) * cell;
    const auto top = static_cast<std::int32_t>(state.hover_row) * cell;
    if (left + cell <= width && top + cell <= height)
        return true;
    return line_meets_box(from_x, from_y, to_x, to_y, left, top, std::min(left + cell, width),
                          std::min(top + cell, height));
}

// The hover frame is as large as the stamp, cut at the view's right and bottom
// edges; on a view that ends inside a chip, the frame's size in chips is then
// fractional, so that it ends on the view's last pixel.
void size_hover_frame(editor::EditorState& state)
{
    const float chip = state.chip_size;
    const render::View& edit = state.views.edit;
    const float cell = edit.cell(chip);
    state.sel_span_x = state.stamp.plain() ? state.sel_right - state.sel_left : state.stamp.width() / chip - 1;
    state.sel_span_y = state.stamp.plain() ? state.sel_bottom - state.sel_top : state.stamp.height() / chip - 1;
    state.frame_span_x = edit.frame_across(state.hover_col, state.sel_span_x, chip) / cell - 1;
    state.frame_span_y = edit.frame_down(state.hover_row, state.sel_span_y, chip) / cell - 1;
}

// The stamp as it would land at the hover chip and the hover frame over it:
// two xor outlines make a frame two pixels thick along the inside of the
// covered chips; the next copy of the edit view wipes both. A stamp that
// goes over the sheet has the sheet show between the two outlines.
void draw_hover_frame(editor::EditorState& state)
{
    size_hover_frame(state);
    if (!hover_valid(state))
        return;
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    const render::View& edit = state.views.edit;
    draw_stamp_preview(state);
    const float ax = edit.column_x(state.hover_col, chip);
    const float ay = edit.row_y(state.hover_row, chip);
    const float width = edit.frame_across(state.hover_col, state.sel_span_x, chip);
    const float height = edit.frame_down(state.hover_row, state.sel_span_y, chip);
    form.xor_frame(platform::to_pixels(ax), platform::to_pixels(ay), platform::to_pixels(ax + width - 1),
                   platform::to_pixels(ay + height - 1));
    const float inset = state.stroke.composite && !state.tools.erasing ? 2 : 1;
    form.xor_frame(platform::to_pixels(ax + inset), platform::to_pixels(ay + inset),
                   platform::to_pixels(ax + width - 1 - inset), platform::to_pixels(ay + height - 1 - inset));
}

// A place where the button is held over the material view starts the drag
// there, if none is going on, and moves its end there.
bool follow_drag(editor::EditorState& state)
{
    if (!over_material(state))
        return false;
    if (state.dragging == 0) {
        state.drag_start_col = state.material_hover_col;
        state.drag_start_row = state.material_hover_row;
        state.dragging = 1;
        // A new selection is a new, unturned stamp.
        if (!state.stamp.plain())
            state.stamp.make_plain();
    }
    state.drag_end_col = state.material_hover_col;
    state.drag_end_row = state.material_hover_row;
    return true;
}

// Walks the places reported while the button was held since the last look:
// each press stamps its own chip, each move every chip it crossed, in order,
// so a stroke leaves no gap at any speed; only chips inside the edit view are
// stamped, so a stroke that comes in from the material view starts where it
// entered. The drag follows the places reported over the material view.
// With F held a press starts a fill drag instead, which takes the places
// until the release. Whether the edit view was drawn again (by a stamp, or
// for a fill drag's new end), which wiped the frame.
bool follow_stroke(editor::EditorState& state)
{
    platform::Form& form = *state.main_form;
    const std::vector<platform::StrokePoint> points = form.take_left_stroke();
    if (points.empty())
        return false;
    // The chips crossed are the edit view's, at its zoom.
    const render::View& edit = state.views.edit;
    const auto cell = static_cast<std::int32_t>(edit.cell(state.chip_size));
    bool stamped = false;
    bool dragged = false;
    for (const platform::StrokePoint& point : points) {
        const float x = static_cast<float>(point.at.x) - edit.left;
        const float y = static_cast<float>(point.at.y) - edit.top;
        if (state.tools.fill_dragging || (point.press && state.tools.fill_key_down)) {
            sample_at(state, point.at);
            if (follow_fill_drag(state, point, hover_valid(state))) {
                state.stroke.held = true;
                state.stroke.x = x;
                state.stroke.y = y;
                render::redraw_edit_view(state);
                stamped = true;
                continue;
            }
        }
        if (!point.press && state.stroke.held) {
            const auto from_x = static_cast<std::int32_t>(state.stroke.x);
            const auto from_y = static_cast<std::int32_t>(state.stroke.y);
            const auto to_x = static_cast<std::int32_t>(x);
            const auto to_y = static_cast<std::int32_t>(y);
            for (const ChipAt crossed : chips_crossed(from_x, from_y, to_x, to_y, cell)) {
                state.hover_col = static_cast<float>(crossed.col);
                state.hover_row = static_cast<float>(crossed.row);
                if (hover_chip_valid(state) && crossed_in_view(state, from_x, from_y, to_x, to_y)) {
                    paste_selection(state);
                    stamped = true;
                }
            }
            sample_at(state, point.at);
        } else {
            sample_at(state, point.at);
            if (hover_valid(state)) {
                paste_selection(state);
                stamped = true;
            }
        }
        state.stroke.held = true;
        state.stroke.x = x;
        state.stroke.y = y;
        dragged = follow_drag(state) || dragged;
    }
    if (dragged)
        render::redraw_material_view(state);
    return stamped;
}

// The client pixels from..to along one axis of a view whose view cells
// (column_at or row_at) are that of the pointer's place, and inside the
// view: found from the cell's edges, then checked with the same arithmetic
// that samples the pointer, so that no pixel of another cell is included.
template <typename CellAt>
std::pair<int, int> same_cell_span(int at, float cell_start, float cell_end, float view_start, float view_end,
                                   CellAt cell_at)
{
    const float cell = cell_at(static_cast<float>(at));
    const auto same = [&](int p) {
        const auto f = static_cast<float>(p);
        return f >= view_start && f < view_end && cell_at(f) == cell;
    };
    int from = std::min(std::max(static_cast<int>(std::ceil(std::max(cell_start, view_start))), at - 4096), at);
    int to = std::max(std::min(static_cast<int>(std::ceil(std::min(cell_end, view_end))) - 1, at + 4096), at);
    while (from < at && !same(from))
        ++from;
    while (to > at && !same(to))
        --to;
    return {from, to};
}

// Where the pointer may move with the buttons up without changing what the
// passes show: over the edit view, the part of the hover chip's cell that
// the view shows (the hover frame and the stamp's preview stay); over the
// material view, all of it (it shows nothing of the pointer). Elsewhere,
// and while a button, a pick or a fill drag is under way, every move counts.
void note_still_area(editor::EditorState& state, platform::PointerPosition at)
{
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    const render::View& edit = state.views.edit;
    const render::View& material = state.views.material;
    const auto x = static_cast<float>(at.x);
    const auto y = static_cast<float>(at.y);
    const bool idle = !state.stroke.picking && !state.tools.fill_dragging && !state.stroke.held;
    if (idle && edit.contains(x, y)) {
        const float col = edit.column_at(x, chip);
        const float row = edit.row_at(y, chip);
        const auto [x1, x2] = same_cell_span(at.x, edit.column_x(col, chip), edit.column_x(col + 1, chip), edit.left,
                                             edit.right(), [&](float p) { return edit.column_at(p, chip); });
        const auto [y1, y2] = same_cell_span(at.y, edit.row_y(row, chip), edit.row_y(row + 1, chip), edit.top,
                                             edit.bottom(), [&](float p) { return edit.row_at(p, chip); });
        form.set_still_area(x1, y1, x2, y2);
    } else if (idle && material.contains(x, y)) {
        form.set_still_area(static_cast<int>(std::ceil(material.left)), static_cast<int>(std::ceil(material.top)),
                            static_cast<int>(std::ceil(material.right())) - 1,
                            static_cast<int>(std::ceil(material.bottom())) - 1);
    } else {
        form.set_still_area(0, 0, -1, -1);
    }
}

}  // namespace

void pointer_step(editor::EditorState& state, bool resting)
{
    platform::Form& form = *state.main_form;

    // Sample the pointer, relative to the edit view's top-left corner, and
    // frame the chip under it. A right-button drag shows the chips it picks
    // up instead, as far as the pointer is now.
    // Shift asks for the other of the two ways a stamp goes down; F and E
    // held pick the fill and the eraser, not while Ctrl makes a chord.
    const auto draw_frame = [&state] {
        if (state.stroke.picking)
            draw_pick_frame(state);
        else if (state.tools.fill_dragging)
            draw_fill_frame(state);
        else
            draw_hover_frame(state);
    };
    if (!resting) {
        const platform::PointerPosition at = form.pointer_position();
        sample_at(state, at);
        state.stroke.composite = state.tools.composite_with_shift(form.key_down(platform::Key::Shift));
        const bool ctrl = form.key_down(platform::Key::Control);
        state.tools.fill_key_down = !ctrl && form.key_down(platform::Key::F);
        state.tools.erasing = !ctrl && form.key_down(platform::Key::E);
        size_hover_frame(state);
        pick_step(state, hover_valid(state));
        draw_frame();
        note_still_area(state, at);
    }

    // The pause. It ends early when the left button goes down or the pointer
    // moves with it held, so that the chips stamped and the drag's end are on
    // screen at once, and then goes on for the rest of its 30 ms: the keys,
    // the hover frame and all else timed by the pass keep its rate.
    form.begin_pause(3);
    while (form.wait_in_pause()) {
        // A stamp wiped the frame: it comes back at the stroke's chip.
        if (follow_stroke(state))
            draw_frame();
    }
    follow_stroke(state);

    // While the button stays down, the drag and the paste act again where
    // the stroke last was, in every pass, also when it did not move (the
    // material or the edit view may have scrolled under it).
    if (form.left_button_down() && state.stroke.held && !state.tools.fill_dragging) {
        if (state.dragging == 1 && follow_drag(state))
            render::redraw_material_view(state);
        if (hover_valid(state))
            paste_selection(state);
    }
    // Releasing the button ends the drag and the stroke: what it pasted is one step.
    if (!form.left_button_down()) {
        state.dragging = 0;
        state.stroke.held = false;
        state.edit_history.end_stroke(state.edit_bitmap);
        end_fill_drag(state);
    }
    // A fill asked for waits for a pass with nothing else pending.
    if (state.tools.fill_request.kind != editor::FillRequest::Kind::None && state.pending_command.empty())
        state.pending_command = editor::command::fill;
}

bool over_edit_chip(const editor::EditorState& state) { return hover_valid(state); }

void paste_selection(editor::EditorState& state)
{
    // A sheet being made to replace this one would lose what is painted now.
    if (state.sheet_work.replaces_edit_sheet())
        return;
    if (state.tools.erasing) {
        erase_under_stamp(state);
        return;
    }
    if (!state.stamp.plain() || state.stroke.composite) {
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
    state.edit_history.paint(
        state.edit_bitmap, static_cast<std::int64_t>(target_x), static_cast<std::int64_t>(target_y),
        static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), [&](platform::Bitmap& sheet) {
            sheet.copy_rect(state.material_bitmap, platform::to_pixels(source_x), platform::to_pixels(source_y),
                            platform::to_pixels(width), platform::to_pixels(height), platform::to_pixels(target_x),
                            platform::to_pixels(target_y));
        });
    render::redraw_edit_view(state);
}

}  // namespace pointer
