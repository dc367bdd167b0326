/*
 * Fills chips of the edit sheet with the stamp, or erases them, over an area of equal chips or a
 * dragged rectangle. follow_fill_drag and end_fill_drag turn the pointer's stroke into a request
 * in state.tools, draw_fill_frame shows the rectangle meanwhile, and fill_chips takes the request
 * and carries it out. A small sheet is searched and painted at once through paint_fill; a large
 * one goes to a thread that works on a snapshot and shares a FillPlan with the caller. Drag and
 * request are kept in chips of the sheet, not of the view, so scrolling does not shift them.
 */
#include "pointer/fill_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "editor/chip_fill.h"
#include "platform/window/form.h"
#include "pointer/pointer_editing.h"
#include "pointer/stamp_editing.h"
#include "render/view_geometry.h"
#include "render/view_rendering.h"

namespace pointer {

namespace {

// The hover chip as a chip of the edit sheet.
std::int32_t sheet_col(const editor::EditorState& state)
{
    // With the view scrolled by 10 chips, hover column 3 is sheet column 13.
    return static_cast<std::int32_t>(state.hover_col) + state.edit_scroll_x;
}
std::int32_t sheet_row(const editor::EditorState& state)
{
    return static_cast<std::int32_t>(state.hover_row) + state.edit_scroll_y;
}

}  // namespace

// Returns true when the point belongs to a fill drag, false when it is left for other uses. A
// press off the sheet with F held still spends the key but starts no drag.
bool follow_fill_drag(editor::EditorState& state, const platform::StrokePoint& point, bool over_edit_chip)
{
    editor::ChipTools& tools = state.tools;
    if (point.press && tools.fill_key_down) {
        // A press while F is held is the fill's, not F's own: its release fills nothing.
        tools.fill_key_spent = true;
        if (over_edit_chip) {
            tools.fill_dragging = true;
            tools.drag_col = sheet_col(state);
            tools.drag_row = sheet_row(state);
            // The end starts on the pressed chip, so a release without any move counts as a click.
            tools.drag_end_col = tools.drag_col;
            tools.drag_end_row = tools.drag_row;
            return true;
        }
    }
    if (!tools.fill_dragging)
        return false;
    // Off the sheet the end stays where it was, as a selection's does.
    if (over_edit_chip) {
        tools.drag_end_col = sheet_col(state);
        tools.drag_end_row = sheet_row(state);
    }
    return true;
}

// Turns the finished drag into a request for fill_chips and does nothing when none is under way.
// Only the two end chips are compared: a drag that returns to its first chip is a click, and asks
// for the area of equal chips instead of a rectangle.
void end_fill_drag(editor::EditorState& state)
{
    editor::ChipTools& tools = state.tools;
    if (!tools.fill_dragging)
        return;
    tools.fill_dragging = false;
    const bool click = tools.drag_col == tools.drag_end_col && tools.drag_row == tools.drag_end_row;
    tools.fill_request = {click ? editor::FillRequest::Kind::Area : editor::FillRequest::Kind::Rectangle,
                          tools.drag_col, tools.drag_row, tools.drag_end_col, tools.drag_end_row};
}

void draw_fill_frame(editor::EditorState& state)
{
    const editor::ChipTools& tools = state.tools;
    const float chip = state.chip_size;
    // In view chips, cut at the view's edges.
    const render::View& edit = state.views.edit;
    // The last chip that shows at all, even in part: 9.5 chips across give column 9, counted from
    // 0.
    const float last_col = std::ceil(edit.chips_across(chip)) - 1;
    const float last_row = std::ceil(edit.chips_down(chip)) - 1;
    // Sheet chips become view chips by taking the scroll away: a drag over columns 15 to 12 with a
    // scroll of 10 gives left 2 and right 5. The min and max make the direction of the drag
    // irrelevant.
    const float left =
        std::max(static_cast<float>(std::min(tools.drag_col, tools.drag_end_col) - state.edit_scroll_x), 0.0f);
    const float right =
        std::min(static_cast<float>(std::max(tools.drag_col, tools.drag_end_col) - state.edit_scroll_x), last_col);
    const float top =
        std::max(static_cast<float>(std::min(tools.drag_row, tools.drag_end_row) - state.edit_scroll_y), 0.0f);
    const float bottom =
        std::min(static_cast<float>(std::max(tools.drag_row, tools.drag_end_row) - state.edit_scroll_y), last_row);
    // After the cut, a rectangle lying wholly outside the view has its edges the wrong way round,
    // and no frame is drawn.
    if (left > right || top > bottom)
        return;
    platform::Form& form = *state.main_form;
    const float x1 = edit.column_x(left, chip);
    const float y1 = edit.row_y(top, chip);
    const float x2 = x1 + edit.frame_across(left, right - left, chip) - 1;
    const float y2 = y1 + edit.frame_down(top, bottom - top, chip) - 1;
    form.xor_frame(x1, y1, x2, y2);
    // A second frame, one pixel further in on every side.
    form.xor_frame(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

void fill_chips(editor::EditorState& state)
{
    editor::ChipTools& tools = state.tools;
    editor::FillRequest request = tools.fill_request;
    // Cleared before anything can return, so a request is carried out at most once, even when it
    // comes to nothing.
    tools.fill_request = {};
    if (request.kind == editor::FillRequest::Kind::AtPointer) {
        if (!over_edit_chip(state))
            return;
        // AtPointer is settled into a chip here, from where the pointer is now; the end chip stays
        // 0, 0 because an area does not use it.
        request = {editor::FillRequest::Kind::Area, sheet_col(state), sheet_row(state), 0, 0};
    }
    const auto chip = static_cast<std::int32_t>(state.chip_size);
    // The chip where the stamp's pattern begins: for an area the chip asked for. A rectangle
    // dragged from (7, 5) to (4, 9) starts at (4, 5).
    std::int32_t origin_col = request.col;
    std::int32_t origin_row = request.row;
    if (request.kind == editor::FillRequest::Kind::Rectangle) {
        // A rectangle's stamp starts at its top-left chip, whichever way it was dragged.
        origin_col = std::min(request.col, request.end_col);
        origin_row = std::min(request.row, request.end_row);
    }
    // Captures copies, since the thread below runs it after this function has returned. The
    // sheet's type is left open because it is called both with the bitmap and with the shared
    // snapshot.
    const auto find_chips = [chip, request](const auto& sheet) {
        if (request.kind == editor::FillRequest::Kind::Area)
            return editor::equal_chip_area(sheet, chip, request.col, request.row);
        if (request.kind == editor::FillRequest::Kind::Rectangle)
            return editor::chip_rectangle(sheet, chip, request.col, request.row, request.end_col, request.end_row);
        return editor::ChipMask{};
    };

    // One step of its own, also in the middle of a stroke.
    state.edit_history.end_stroke(state.edit_bitmap);
    // Kept in the plan together with the stamp, so that changing tools while the thread works does
    // not change this fill.
    const bool erase = tools.erasing;
    auto plan = std::make_shared<editor::FillPlan>(
        editor::FillPlan{{},
                         editor::StampTiles(erase ? editor::Stamp() : stamp_as_painted(state), chip, origin_col,
                                            origin_row, state.stroke.composite),
                         erase});
    const platform::Bitmap& sheet = state.edit_bitmap;
    // Widened before multiplying: 50000 x 50000 pixels is 2.5 billion, more than 32 bits hold.
    const std::int64_t pixels = std::int64_t{sheet.width()} * sheet.height();
    if (pixels <= editor::SheetWork::in_place_pixels) {
        plan->mask = find_chips(sheet);
        paint_fill(state, *plan);
        return;
    }
    // On a large sheet the area is found in a thread, from a snapshot of the
    // sheet, and a large area filled there on a copy, which is then the
    // filled sheet.
    state.sheet_work.start(
        {.kind = editor::StepKind::Stroke, .width = sheet.width(), .height = sheet.height(), .fill = plan},
        [from = sheet.share_pixels(), plan, find_chips, chip](platform::Bitmap& copy,
                                                              platform::SheetJob::Progress& progress) {
            plan->mask = find_chips(from);
            const std::int64_t area = static_cast<std::int64_t>(plan->mask.count) * chip * chip;
            // The mask is in the plan by now and copy is left untouched; the mask, the stamp tiles
            // and the erase flag are all that paint_fill needs. 100 chips of 32 pixels count as
            // 102400 pixels here.
            if (area <= editor::SheetWork::in_place_pixels)
                return;
            platform::make_copied_over(copy, progress, from, from, 0, 0);
            if (!copy.holds_image())
                return;
            // The copy was the first half of the work, the chips filled the second.
            for (std::int32_t r = 0; r < plan->mask.rows && !progress.stop.load(std::memory_order_relaxed); ++r) {
                // Counts towards the total of twice the sheet's height given to start: with a
                // height of 100 and chips of 32, row 3 reports 100 + 96 of 200. The min keeps the
                // count within that total. The stop flag is looked at once per row of chips, so a
                // stopped job leaves copy partly filled.
                progress.rows_done.store(copy.height() + std::min(copy.height(), r * chip), std::memory_order_relaxed);
                for (std::int32_t c = 0; c < plan->mask.columns; ++c) {
                    if (!plan->mask.contains(c, r))
                        continue;
                    if (plan->erase)
                        editor::erase_chip(copy, chip, c, r);
                    else
                        plan->tiles.put(copy, c, r);
                }
            }
        },
        pixels, 2 * sheet.height());
}

// Paints a plan whose mask is already found into the edit bitmap. An empty mask returns before the
// history is touched. Otherwise the stroke is ended both before and after the chips, so that they
// form one step that joins neither what came before nor what follows.
void paint_fill(editor::EditorState& state, const editor::FillPlan& plan)
{
    if (plan.mask.count == 0)
        return;
    // Written chip by chip through the history, which keeps each chip's
    // pixels first.
    const auto chip = static_cast<std::int32_t>(state.chip_size);
    editor::EditHistory& history = state.edit_history;
    history.end_stroke(state.edit_bitmap);
    for (std::int32_t r = 0; r < plan.mask.rows; ++r) {
        for (std::int32_t c = 0; c < plan.mask.columns; ++c) {
            if (!plan.mask.contains(c, r))
                continue;
            // The history takes the place in pixels, widened before multiplying, while the
            // callback works in chips; both must name the same square, or the pixels kept would
            // not be those overwritten.
            history.paint(state.edit_bitmap, std::int64_t{c} * chip, std::int64_t{r} * chip, chip, chip,
                          [&](platform::Bitmap& sheet) {
                              if (plan.erase)
                                  editor::erase_chip(sheet, chip, c, r);
                              else
                                  plan.tiles.put(sheet, c, r);
                          });
        }
    }
    history.end_stroke(state.edit_bitmap);
    // Once, after the last chip, rather than for each one.
    render::redraw_edit_view(state);
}

}  // namespace pointer
