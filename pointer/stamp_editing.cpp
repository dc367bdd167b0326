/*
 * Picks, turns, previews and puts down the stamp, the block of pixels laid at the hover chip. A
 * plain stamp holds no pixels to use and is read from the material selection when needed; a turn
 * or a pick gives the stamp pixels of its own. The preview is put together in a bitmap kept in the
 * stroke state and copied to the form, while pasting and erasing change the edit sheet through
 * edit_history and redraw the view. The preview depends on the frame spans, so size_hover_frame
 * must have run for the current hover chip.
 */
#include "pointer/stamp_editing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/conversions.h"
#include "platform/window/form.h"
#include "render/view_geometry.h"
#include "render/view_rendering.h"

namespace pointer {

namespace {

// The material selection as the material view shows it now, in sheet pixels.
editor::StampArea material_selection(const editor::EditorState& state)
{
    const float chip = state.chip_size;
    // The selection's bounds are inclusive, hence the + 1. With chips of 16 pixels, a scroll of 10
    // and columns 2 to 4 selected, x is (10 + 2) * 16 = 192 and the width 3 * 16 = 48.
    return {static_cast<int>((static_cast<float>(state.material_scroll_x) + state.sel_left) * chip),
            static_cast<int>((static_cast<float>(state.material_scroll_y) + state.sel_top) * chip),
            static_cast<int>((state.sel_right - state.sel_left + 1) * chip),
            static_cast<int>((state.sel_bottom - state.sel_top + 1) * chip)};
}

// The two outlines of a frame two pixels thick along the inside of a box.
void double_frame(platform::Form& form, float x1, float y1, float x2, float y2)
{
    // x2 and y2 are the box's last pixels, not one past them, so callers subtract 1.
    form.xor_frame(x1, y1, x2, y2);
    form.xor_frame(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

}  // namespace

void turn_stamp(editor::EditorState& state, editor::StampTurn how)
{
    // A stamp with its own pixels is turned as it stands, so turns add up and a picked stamp is
    // not replaced by the material selection.
    if (state.stamp.plain()) {
        const editor::StampArea area = material_selection(state);
        state.stamp.take(state.material_bitmap, area.x, area.y, area.width, area.height);
    }
    state.stamp.turn(how);
    // The selection frame now says that it is not what is stamped.
    render::redraw_material_view(state);
}

// Works across passes: stroke.picking remembers a drag between calls. If the button went down off
// the sheet, the pick starts at the first valid chip reached with it held.
void pick_step(editor::EditorState& state, bool hover_valid)
{
    const bool right_down = state.main_form->right_button_down();
    if (right_down && hover_valid) {
        if (!state.stroke.picking) {
            state.stroke.pick_start_col = state.hover_col;
            state.stroke.pick_start_row = state.hover_row;
            state.stroke.picking = true;
        }
        // Off the sheet the end stays at the last valid chip, so the button may be released
        // anywhere.
        state.stroke.pick_end_col = state.hover_col;
        state.stroke.pick_end_row = state.hover_row;
    }
    if (right_down || !state.stroke.picking)
        return;
    // Released: a copy, so that painting over the place later leaves the stamp as it was.
    state.stroke.picking = false;
    const float chip = state.chip_size;
    // The drag may run in any direction: from column 5 back to column 3, left is 3 and across is 5
    // - 3 + 1 = 3.
    const float left = std::min(state.stroke.pick_start_col, state.stroke.pick_end_col);
    const float top = std::min(state.stroke.pick_start_row, state.stroke.pick_end_row);
    const float across = std::max(state.stroke.pick_start_col, state.stroke.pick_end_col) - left + 1;
    const float down = std::max(state.stroke.pick_start_row, state.stroke.pick_end_row) - top + 1;
    // The corners are counted in chips of the view; the scroll position at the release turns them
    // into sheet pixels.
    state.stamp.take(state.edit_bitmap, static_cast<int>((static_cast<float>(state.edit_scroll_x) + left) * chip),
                     static_cast<int>((static_cast<float>(state.edit_scroll_y) + top) * chip),
                     static_cast<int>(across * chip), static_cast<int>(down * chip));
    render::redraw_material_view(state);
}

void draw_pick_frame(editor::EditorState& state)
{
    const float chip = state.chip_size;
    const float left = std::min(state.stroke.pick_start_col, state.stroke.pick_end_col);
    const float top = std::min(state.stroke.pick_start_row, state.stroke.pick_end_row);
    const float right = std::max(state.stroke.pick_start_col, state.stroke.pick_end_col);
    const float bottom = std::max(state.stroke.pick_start_row, state.stroke.pick_end_row);
    const render::View& edit = state.views.edit;
    // The far edge is where the next chip starts, less one pixel, and is cut at the view's edge
    // when the last chip is shown only in part.
    double_frame(*state.main_form, edit.column_x(left, chip), edit.row_y(top, chip),
                 std::min(edit.column_x(right + 1, chip), edit.right()) - 1,
                 std::min(edit.row_y(bottom + 1, chip), edit.bottom()) - 1);
}

editor::Stamp stamp_as_painted(const editor::EditorState& state)
{
    if (!state.stamp.plain())
        return state.stamp;
    // The pixels go into a local stamp, so state.stamp stays plain and keeps following the
    // selection.
    editor::Stamp stamp;
    const editor::StampArea area = material_selection(state);
    stamp.take(state.material_bitmap, area.x, area.y, area.width, area.height);
    return stamp;
}

// Must run before the hover frame's xor outlines are drawn, since copying the preview to the form
// would cover them.
void draw_stamp_preview(editor::EditorState& state)
{
    const bool erasing = state.tools.erasing;
    if (state.stamp.plain() && !erasing)
        return;
    // The preview holds the sheet pixels under the frame; the view shows them at its zoom.
    const float chip = state.chip_size;
    const render::View& edit = state.views.edit;
    // The spans are chips less one and fractional where the view cuts the frame. With chips of 16
    // shown as cells of 32 and 33 view pixels left, the span is 33 / 32 - 1, which gives 16.5
    // sheet pixels; rounding up keeps the one shown in half.
    const int width = static_cast<int>(std::ceil((state.frame_span_x + 1) * chip));
    const int height = static_cast<int>(std::ceil((state.frame_span_y + 1) * chip));
    const int sheet_x = static_cast<int>((static_cast<float>(state.edit_scroll_x) + state.hover_col) * state.chip_size);
    const int sheet_y = static_cast<int>((static_cast<float>(state.edit_scroll_y) + state.hover_row) * state.chip_size);
    const int sheet_width = state.edit_bitmap.width();
    const int sheet_height = state.edit_bitmap.height();

    platform::Bitmap& preview = state.stroke.stamp_preview;
    // The bitmap is reused from frame to frame and made anew only when the frame's size changes.
    if (preview.holds_image() && (preview.width() != width || preview.height() != height))
        preview.release();
    if (!preview.holds_image())
        preview.create_blank(width, height);
    // Black beyond the sheet's edges, as the view shows it there; the sheet's
    // pixels with the stamp put into them inside.
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(width), 0xFF000000u);
    // Columns of the preview that lie on the sheet: at sheet_x 96 on a sheet 100 wide, a preview
    // of 16 has 4 inside and 12 black.
    const int inside_width = std::clamp(sheet_width - sheet_x, 0, width);
    for (int y = 0; y < height; ++y) {
        // Rows below the sheet are black from the first column.
        const int from = sheet_y + y < sheet_height ? inside_width : 0;
        preview.write_pixels(from, y, black.data(), width - from);
    }
    preview.copy_rect(state.edit_bitmap, static_cast<float>(sheet_x), static_cast<float>(sheet_y),
                      static_cast<float>(width), static_cast<float>(height), 0, 0);
    if (erasing) {
        // What erasing leaves: the view's checkerboard, where the sheet is.
        const std::vector<std::uint32_t> clear(static_cast<std::size_t>(width), 0);
        // Stops at the sheet's last row and column, so the black beyond them stays.
        for (int y = 0; y < std::min(height, sheet_height - sheet_y); ++y)
            preview.write_pixels(0, y, clear.data(), inside_width);
    } else {
        // Painted after the sheet's pixels are in, as a composited stamp needs them beneath it.
        state.stamp.paint(preview, 0, 0, state.stroke.composite, {0, 0, sheet_width - sheet_x, sheet_height - sheet_y});
    }
    const float x = edit.column_x(state.hover_col, chip);
    const float y = edit.row_y(state.hover_row, chip);
    // Cuts what rounding up added: 17 sheet pixels at double size would be 34, but only 33 fit.
    const float shown_width = std::min(static_cast<float>(width) * edit.cell(chip) / chip, edit.right() - x);
    const float shown_height = std::min(static_cast<float>(height) * edit.cell(chip) / chip, edit.bottom() - y);
    // The grid needs the zoomed copy even at the plain zoom, because only that call takes a cell
    // size.
    if (edit.zoom == render::Zoom{} && !state.views.grid)
        state.main_form->copy_bitmap(preview, 0, 0, shown_width, shown_height, x, y);
    else
        state.main_form->copy_bitmap_zoomed(preview, 0, 0, shown_width, shown_height, x, y, edit.zoom.times,
                                            edit.zoom.parts, state.views.grid ? static_cast<int>(edit.cell(chip)) : 0);
}

void paste_stamp(editor::EditorState& state)
{
    const float chip = state.chip_size;
    const float target_x = (static_cast<float>(state.edit_scroll_x) + state.hover_col) * chip;
    const float target_y = (static_cast<float>(state.edit_scroll_y) + state.hover_row) * chip;
    // Describes this paste by place and source, to be compared with the last composited one.
    editor::CompositedPaste here{true, target_x, target_y, 0, 0, state.stamp.serial(), 0};

    // A plain stamp is read from the material sheet as it is shown now.
    editor::Stamp from_material;
    // from_material is declared outside the branch because this pointer may refer to it until the
    // paint below is done.
    const editor::Stamp* stamp = &state.stamp;
    if (state.stamp.plain()) {
        const editor::StampArea area = material_selection(state);
        from_material.take(state.material_bitmap, area.x, area.y, area.width, area.height);
        stamp = &from_material;
        // With the source in the record, scrolling the material view under a button held still
        // counts as a new paste.
        here.source_x = static_cast<float>(area.x);
        here.source_y = static_cast<float>(area.y);
        here.material_generation = state.material_bitmap.generation();
    }

    // Held still, a stroke composites once: again and again, a translucent
    // stamp would build up over itself.
    if (state.stroke.composite) {
        // Only the last paste is remembered: leaving a chip and coming back in the same stroke
        // composites there again, and so does a new press, since the stroke before it was closed.
        if (state.edit_history.stroke_open() && state.stroke.last_composited == here)
            return;
        state.stroke.last_composited = here;
    } else {
        // A replacing paste in between makes the next composited one count as new, even at the
        // same place.
        state.stroke.last_composited.valid = false;
    }

    state.edit_history.paint(
        state.edit_bitmap, static_cast<std::int64_t>(target_x), static_cast<std::int64_t>(target_y), stamp->width(),
        stamp->height(), [&](platform::Bitmap& sheet) {
            stamp->paint(sheet, static_cast<int>(target_x), static_cast<int>(target_y), state.stroke.composite);
        });
    render::redraw_edit_view(state);
}

void erase_under_stamp(editor::EditorState& state)
{
    const float chip = state.chip_size;
    const auto x = static_cast<std::int64_t>((static_cast<float>(state.edit_scroll_x) + state.hover_col) * chip);
    const auto y = static_cast<std::int64_t>((static_cast<float>(state.edit_scroll_y) + state.hover_row) * chip);
    // Only the footprint matters here, so a plain stamp's size is worked out from the selection
    // without copying its pixels.
    const std::int64_t width = state.stamp.plain()
                                   ? static_cast<std::int64_t>((state.sel_right - state.sel_left + 1) * chip)
                                   : state.stamp.width();
    const std::int64_t height = state.stamp.plain()
                                    ? static_cast<std::int64_t>((state.sel_bottom - state.sel_top + 1) * chip)
                                    : state.stamp.height();
    // Erased pixels must take a composited stamp again within the same stroke, so the record is
    // dropped.
    state.stroke.last_composited.valid = false;
    state.edit_history.paint(state.edit_bitmap, x, y, width, height, [&](platform::Bitmap& sheet) {
        // Rows off the sheet are skipped: with y 96, height 48 and a sheet 128 high, rows 96 to
        // 127 are cleared.
        const std::int64_t bottom = std::min<std::int64_t>(y + height, sheet.height());
        const std::vector<std::uint32_t> clear(static_cast<std::size_t>(width), 0);
        for (std::int64_t row = std::max<std::int64_t>(y, 0); row < bottom; ++row)
            sheet.write_pixels(static_cast<int>(x), static_cast<int>(row), clear.data(), static_cast<int>(width));
    });
    render::redraw_edit_view(state);
}

}  // namespace pointer
