#include "render/view_rendering.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/conversions.h"
#include "platform/window/form.h"
#include "render/view_geometry.h"

namespace render {

namespace {

constexpr int black = 0;
constexpr int white = 15;

// Dashes and gaps of this many pixels, counted around the outline.
constexpr int dash_pixels = 4;

// Every other dash of the outline of the box, in exclusive-or like a whole
// outline: each border pixel once, going round from the top-left corner.
void xor_dashed_outline(platform::Form& form, int x1, int y1, int x2, int y2)
{
    int along = 0;  // pixels of the outline passed so far
    // One side, from (x, y) for length pixels in the direction (dx, dy).
    const auto side = [&](int x, int y, int dx, int dy, int length) {
        for (int i = 0; i < length;) {
            const int in_dash = along % (2 * dash_pixels);
            const int run = std::min(length - i, (in_dash < dash_pixels ? dash_pixels : 2 * dash_pixels) - in_dash);
            if (in_dash < dash_pixels) {
                const int ax = x + dx * i, ay = y + dy * i;
                const int bx = ax + dx * (run - 1), by = ay + dy * (run - 1);
                form.xor_frame(static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(bx),
                               static_cast<float>(by));
            }
            i += run;
            along += run;
        }
    };
    const int width = x2 - x1 + 1;
    const int height = y2 - y1 + 1;
    side(x1, y1, 1, 0, width);
    side(x2, y1 + 1, 0, 1, height - 1);
    side(x2 - 1, y2, -1, 0, width - 1);
    side(x1, y2 - 1, 0, -1, height - 2);
}

}  // namespace

int ruler_label_step(float cell) { return static_cast<int>(label_step_for(cell)); }

std::string ruler_label(float n)
{
    const std::string text = platform::number_text(n);
    return text.substr(text.size() - 2);
}

namespace {

// The outer end of a tick, all that is drawn of it beside a chip without a
// number: a whole one would cross the number beside it.
constexpr float tick_stub = 3;

bool numbered(float chip_number, float step) { return step == 1 || std::fmod(chip_number, step) == 0; }

// A tick on every chip boundary, and one where the view ends inside a chip;
// where only some chips have numbers, the ticks beside the others are stubs.
void draw_ruler_ticks(editor::EditorState& state, const View& view, float first_column, float first_row)
{
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    const float step = view.label_step(chip);
    const float column_top = view.column_strip_top();
    const float column_bottom = view.column_strip_bottom();
    const float row_inner = view.row_strip_inner();
    const float row_outer = view.row_strip_outer();
    const auto column_tick = [&](float x, bool whole) {
        form.line(x, whole ? column_top : column_bottom - tick_stub, x, column_bottom, black);
    };
    const auto row_tick = [&](float y, bool whole) {
        form.line(whole ? row_inner : row_outer - tick_stub, y, row_outer, y, black);
    };
    for (state.loop_index = 0; state.loop_index <= view.chips_across(chip); ++state.loop_index)
        column_tick(platform::to_pixels(view.column_x(state.loop_index, chip)),
                    numbered(first_column + state.loop_index, step));
    for (state.loop_index = 0; state.loop_index <= view.chips_down(chip); ++state.loop_index)
        row_tick(platform::to_pixels(view.row_y(state.loop_index, chip)), numbered(first_row + state.loop_index, step));
    if (std::fmod(view.width, view.cell(chip)) != 0)
        column_tick(view.right(), true);
    if (std::fmod(view.height, view.cell(chip)) != 0)
        row_tick(view.bottom(), true);
}

// The two ruler strips of one view, blank, with their border lines and
// ticks: the column strip below its scroll bar, the row strip beside its
// scroll bar.
void draw_ruler_frame(editor::EditorState& state, const View& view, float first_column, float first_row)
{
    platform::Form& form = *state.main_form;
    const float column_top = view.column_strip_top();
    const float column_bottom = view.column_strip_bottom();
    const float row_inner = view.row_strip_inner();
    const float row_outer = view.row_strip_outer();
    form.fill_box(view.left, column_bottom, view.right(), column_top, white);
    form.fill_box(row_outer, view.top, row_inner, view.bottom(), white);
    form.line(view.left, column_bottom, view.right(), column_bottom, black);
    form.line(row_outer, view.top, row_outer, view.bottom(), black);
    draw_ruler_ticks(state, view, first_column, first_row);
}

// Clears each cell of a ruler pair and writes its chip number: columns along
// the strip below the view, rows along the strip beside it. Cells too narrow
// for a number have one on every second chip (fourth, ...), the chips whose
// number is a multiple of it, so that the numbers stay with their chips while
// the view scrolls; such a ruler is drawn afresh around its numbers. A number
// that would reach past the strip's end is left out.
void draw_rulers(editor::EditorState& state, const View& view, float first_column, float first_row)
{
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    const float step = view.label_step(chip);
    if (step > 1)
        draw_ruler_frame(state, view, first_column, first_row);
    const float column_top = view.column_strip_top();
    const float column_bottom = column_top + label_cell_along;
    const float row_left = view.row_strip_inner() + row_label_inset;
    for (state.loop_index = 0; state.loop_index < view.chips_across(chip); ++state.loop_index) {
        if (state.loop_index * view.cell(chip) > view.width - label_room)
            break;
        const float x = platform::to_pixels(view.column_x(state.loop_index, chip) + first_label_offset);
        const float n = first_column + state.loop_index;
        if (!numbered(n, step))
            continue;
        form.fill_box(x, column_top, x + label_cell_across, column_bottom, white);
        form.text(x, column_top, ruler_label(n), black);
    }
    for (state.loop_index = 0; state.loop_index < view.chips_down(chip); ++state.loop_index) {
        if (state.loop_index * view.cell(chip) > view.height - label_room)
            break;
        const float y = platform::to_pixels(view.row_y(state.loop_index, chip) + first_label_offset);
        const float n = first_row + state.loop_index;
        if (!numbered(n, step))
            continue;
        form.fill_box(row_left, y, row_left + label_cell_along, y + label_cell_across, white);
        form.text(row_left, y, ruler_label(n), black);
    }
    // The stubs the cells of the numbers covered.
    if (step > 1)
        draw_ruler_ticks(state, view, first_column, first_row);
}

}  // namespace

void draw_ruler_frames(editor::EditorState& state)
{
    draw_ruler_frame(state, state.views.edit, state.edit_scroll_x, state.edit_scroll_y);
    draw_ruler_frame(state, state.views.material, state.material_scroll_x, state.material_scroll_y);
    draw_edit_rulers(state);
    draw_material_rulers(state);
}

void draw_edit_rulers(editor::EditorState& state)
{
    draw_rulers(state, state.views.edit, state.edit_scroll_x, state.edit_scroll_y);
}

void draw_material_rulers(editor::EditorState& state)
{
    draw_rulers(state, state.views.material, state.material_scroll_x, state.material_scroll_y);
}

// A view's visible part of its sheet, at its zoom, with the grid when it is on.
static void copy_view(editor::EditorState& state, const platform::Bitmap& sheet, const View& view, float scroll_x,
                      float scroll_y)
{
    const float chip = state.chip_size;
    const float sheet_x = platform::to_pixels(scroll_x * chip);
    const float sheet_y = platform::to_pixels(scroll_y * chip);
    if (view.zoom == Zoom{} && !state.views.grid) {
        state.main_form->copy_bitmap(sheet, sheet_x, sheet_y, view.width, view.height, view.left, view.top);
        return;
    }
    const int grid = state.views.grid ? static_cast<int>(view.cell(chip)) : 0;
    state.main_form->copy_bitmap_zoomed(sheet, sheet_x, sheet_y, view.width, view.height, view.left, view.top,
                                        view.zoom.times, view.zoom.parts, grid);
}

void redraw_edit_view(editor::EditorState& state)
{
    copy_view(state, state.edit_bitmap, state.views.edit, state.edit_scroll_x, state.edit_scroll_y);
    if (state.edit_ruler_x != state.edit_scroll_x || state.edit_ruler_y != state.edit_scroll_y)
        draw_edit_rulers(state);
    state.edit_ruler_x = state.edit_scroll_x;
    state.edit_ruler_y = state.edit_scroll_y;
}

void redraw_material_view(editor::EditorState& state)
{
    platform::Form& form = *state.main_form;
    const View& view = state.views.material;
    const float chip = state.chip_size;
    copy_view(state, state.material_bitmap, view, state.material_scroll_x, state.material_scroll_y);

    // The drag's corners, in whichever order it went.
    const auto order = [](float a, float b, float& low, float& high) {
        low = a <= b ? a : b;
        high = a <= b ? b : a;
    };
    order(state.drag_start_col, state.drag_end_col, state.sel_left, state.sel_right);
    order(state.drag_start_row, state.drag_end_row, state.sel_top, state.sel_bottom);

    // Two outlines one pixel apart: an inverted frame two pixels thick along
    // the inside of the selected chips, cut at the view's edges. Dashed, it
    // says that the stamp is no longer these chips (it was flipped, turned or
    // picked up elsewhere).
    const float cell = view.cell(chip);
    const float x1 = std::max(view.column_x(state.sel_left, chip), view.left);
    const float y1 = std::max(view.row_y(state.sel_top, chip), view.top);
    const float x2 = std::min(view.column_x(state.sel_right, chip) + cell - 1, view.right() - 1);
    const float y2 = std::min(view.row_y(state.sel_bottom, chip) + cell - 1, view.bottom() - 1);
    if (x1 <= x2 && y1 <= y2) {
        if (state.stamp.plain()) {
            form.xor_frame(x1, y1, x2, y2);
            form.xor_frame(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
        } else {
            for (int inset = 0; inset < 2; ++inset)
                xor_dashed_outline(form, static_cast<int>(x1) + inset, static_cast<int>(y1) + inset,
                                   static_cast<int>(x2) - inset, static_cast<int>(y2) - inset);
        }
    }

    draw_material_rulers(state);
}

}  // namespace render
