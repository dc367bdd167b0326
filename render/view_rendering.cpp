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

std::string ruler_label(float n)
{
    const std::string text = platform::number_text(n);
    return text.substr(text.size() - 2);
}

int ruler_label_step(float chip)
{
    if (chip >= label_room)
        return 1;
    return 2 * chip >= label_room ? 2 : 4;
}

namespace {

// Where one view's rulers lie: the column strip below its horizontal scroll
// bar, its border line along the bottom, and the row strip beside its
// vertical scroll bar, its border line along the outer edge; and the chips
// their first cells show.
struct RulerPair {
    float view_left;
    float row_inner;
    float row_outer;
    float column_labels_left;
    float row_labels_left;
    float first_column;
    float first_row;
};

// The outer end of a tick, all that is drawn of it beside a chip without a
// number: a whole one would cross the number beside it.
constexpr float tick_stub = 3;

bool numbered(float chip_number, int step)
{
    return step == 1 || std::fmod(chip_number, static_cast<float>(step)) == 0;
}

// A tick on every chip boundary, and one where the view ends inside a chip.
void draw_ruler_ticks(editor::EditorState& state, const RulerPair& r)
{
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    const int step = ruler_label_step(chip);
    const auto tick = [&](float at, bool column_whole, bool row_whole) {
        form.line(r.view_left + at, column_whole ? column_strip_top : column_strip_bottom - tick_stub, r.view_left + at,
                  column_strip_bottom, black);
        form.line(row_whole ? r.row_inner : r.row_outer - tick_stub, view_top + at, r.row_outer, view_top + at, black);
    };
    for (state.loop_index = 0; state.loop_index <= view_chips(chip); ++state.loop_index)
        tick(platform::to_pixels(state.loop_index * chip), numbered(r.first_column + state.loop_index, step),
             numbered(r.first_row + state.loop_index, step));
    if (std::fmod(view_pixels, chip) != 0)
        tick(view_pixels, true, true);
}

// The two ruler strips of one view, blank, with their border lines and ticks.
void draw_ruler_frame(editor::EditorState& state, const RulerPair& r)
{
    platform::Form& form = *state.main_form;
    form.fill_box(r.view_left, column_strip_bottom, r.view_left + view_pixels, column_strip_top, white);
    form.fill_box(r.row_outer, view_top, r.row_inner, view_top + view_pixels, white);
    form.line(r.view_left, column_strip_bottom, r.view_left + view_pixels, column_strip_bottom, black);
    form.line(r.row_outer, view_top, r.row_outer, view_top + view_pixels, black);
    draw_ruler_ticks(state, r);
}

RulerPair edit_rulers(const editor::EditorState& state)
{
    return {edit_view_left,
            edit_row_strip_inner,
            edit_row_strip_outer,
            edit_column_labels_left,
            edit_row_labels_left,
            static_cast<float>(state.edit_scroll_x),
            static_cast<float>(state.edit_scroll_y)};
}

RulerPair material_rulers(const editor::EditorState& state)
{
    return {material_view_left,
            material_row_strip_inner,
            material_row_strip_outer,
            material_column_labels_left,
            material_row_labels_left,
            static_cast<float>(state.material_scroll_x),
            static_cast<float>(state.material_scroll_y)};
}

// Clears each cell of a ruler pair and writes its chip number: columns along
// the strip below the view, rows along the strip beside it. On chips too
// narrow for a number, only the chips whose number is a multiple of the step
// have one, and the strips are drawn afresh around the numbers: they move to
// other cells as the view scrolls. A number that would reach past the
// strip's end is left out.
void draw_rulers(editor::EditorState& state, const RulerPair& r)
{
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    const int step = ruler_label_step(chip);
    if (step > 1)
        draw_ruler_frame(state, r);
    const float last = view_pixels - label_room;  // the last place a cell fits, past the tick
    for (state.loop_index = 0; state.loop_index < view_chips(chip); ++state.loop_index) {
        if (state.loop_index * chip > last)
            break;
        const float at = platform::to_pixels(state.loop_index * chip + first_label_offset);
        if (numbered(r.first_column + state.loop_index, step)) {
            form.fill_box(r.column_labels_left + at, column_labels_top, r.column_labels_left + at + label_cell_across,
                          column_labels_bottom, white);
            form.text(r.column_labels_left + at, column_labels_top, ruler_label(r.first_column + state.loop_index),
                      black);
        }
        if (numbered(r.first_row + state.loop_index, step)) {
            form.fill_box(r.row_labels_left, at, r.row_labels_left + label_cell_along, at + label_cell_across, white);
            form.text(r.row_labels_left, at, ruler_label(r.first_row + state.loop_index), black);
        }
    }
    // The stubs the cells of the numbers covered.
    if (step > 1)
        draw_ruler_ticks(state, r);
}

}  // namespace

void draw_ruler_frames(editor::EditorState& state)
{
    draw_ruler_frame(state, edit_rulers(state));
    draw_ruler_frame(state, material_rulers(state));
    draw_edit_rulers(state);
    draw_material_rulers(state);
}

void draw_edit_rulers(editor::EditorState& state) { draw_rulers(state, edit_rulers(state)); }

void draw_material_rulers(editor::EditorState& state) { draw_rulers(state, material_rulers(state)); }

void redraw_edit_view(editor::EditorState& state)
{
    const float chip = state.chip_size;
    state.main_form->copy_bitmap(state.edit_bitmap, platform::to_pixels(state.edit_scroll_x * chip),
                                 platform::to_pixels(state.edit_scroll_y * chip), view_pixels, view_pixels,
                                 edit_view_left, view_top);
    if (state.edit_ruler_x != state.edit_scroll_x || state.edit_ruler_y != state.edit_scroll_y)
        draw_edit_rulers(state);
    state.edit_ruler_x = state.edit_scroll_x;
    state.edit_ruler_y = state.edit_scroll_y;
}

void redraw_material_view(editor::EditorState& state)
{
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    form.copy_bitmap(state.material_bitmap, platform::to_pixels(state.material_scroll_x * chip),
                     platform::to_pixels(state.material_scroll_y * chip), view_pixels, view_pixels, material_view_left,
                     view_top);

    // The drag's corners, in whichever order it went.
    const auto order = [](float a, float b, float& low, float& high) {
        low = a <= b ? a : b;
        high = a <= b ? b : a;
    };
    order(state.drag_start_col, state.drag_end_col, state.sel_left, state.sel_right);
    order(state.drag_start_row, state.drag_end_row, state.sel_top, state.sel_bottom);

    // Two outlines one pixel apart: an inverted frame two pixels thick along
    // the inside of the selected chips. Dashed, it says that the stamp is no
    // longer these chips (it was flipped, turned or picked up elsewhere).
    const float x1 = material_view_left + state.sel_left * chip;
    const float y1 = view_top + state.sel_top * chip;
    const float x2 = x1 + view_frame_pixels(state.sel_left, state.sel_right - state.sel_left, chip) - 1;
    const float y2 = y1 + view_frame_pixels(state.sel_top, state.sel_bottom - state.sel_top, chip) - 1;
    if (state.stamp.plain()) {
        form.xor_frame(x1, y1, x2, y2);
        form.xor_frame(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    } else {
        for (int inset = 0; inset < 2; ++inset)
            xor_dashed_outline(form, static_cast<int>(x1) + inset, static_cast<int>(y1) + inset,
                               static_cast<int>(x2) - inset, static_cast<int>(y2) - inset);
    }

    draw_material_rulers(state);
}

}  // namespace render
