#include "render/view_rendering.h"

#include <string>

#include "platform/conversions.h"
#include "platform/form.h"

namespace render {

namespace {

constexpr int black = 0;
constexpr int white = 15;
constexpr float view_pixels = 352;

}  // namespace

std::string ruler_label(float n)
{
    const std::string text = platform::number_text(n);
    return text.substr(text.size() - 2);
}

// The two ruler strips of one view: the column strip below its scroll bar,
// the row strip beside its scroll bar, each with its outer border line and a
// tick on every chip boundary.
static void draw_ruler_frame(editor::EditorState& state, float view_left, float row_inner, float row_outer)
{
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    form.fill_box(view_left, 396, view_left + view_pixels, 376, white);
    form.fill_box(row_outer, 8, row_inner, 360, white);
    form.line(view_left, 396, view_left + view_pixels, 396, black);
    form.line(row_outer, 8, row_outer, 360, black);
    for (state.loop_index = 0; state.loop_index <= view_pixels / chip; ++state.loop_index) {
        const float at = platform::to_pixels(state.loop_index * chip);
        form.line(view_left + at, 376, view_left + at, 396, black);
        form.line(row_inner, 8 + at, row_outer, 8 + at, black);
    }
}

void draw_ruler_frames(editor::EditorState& state)
{
    draw_ruler_frame(state, 8, 376, 396);
    draw_ruler_frame(state, 400, 768, 788);
    draw_edit_rulers(state);
    draw_material_rulers(state);
}

// Clears each cell of a ruler pair and writes its chip number: columns along
// the strip below the view, rows along the strip beside it.
static void draw_rulers(editor::EditorState& state, float column_left, float row_left, float first_column,
                        float first_row)
{
    platform::Form& form = *state.main_form;
    const float chip = state.chip_size;
    for (state.loop_index = 0; state.loop_index <= 10; ++state.loop_index) {
        const float at = platform::to_pixels(state.loop_index * chip + 9);
        form.fill_box(column_left + at, 376, column_left + at + 12, 392, white);
        form.text(column_left + at, 376, ruler_label(first_column + state.loop_index), black);
        form.fill_box(row_left, at, row_left + 16, at + 12, white);
        form.text(row_left, at, ruler_label(first_row + state.loop_index), black);
    }
}

void draw_edit_rulers(editor::EditorState& state)
{
    draw_rulers(state, 0, 378, state.edit_scroll_x, state.edit_scroll_y);
}

void draw_material_rulers(editor::EditorState& state)
{
    draw_rulers(state, 392, 770, state.material_scroll_x, state.material_scroll_y);
}

void redraw_edit_view(editor::EditorState& state)
{
    const float chip = state.chip_size;
    state.main_form->copy_bitmap(state.edit_bitmap, platform::to_pixels(state.edit_scroll_x * chip),
                                 platform::to_pixels(state.edit_scroll_y * chip), view_pixels, view_pixels, 8, 8);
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
                     platform::to_pixels(state.material_scroll_y * chip), view_pixels, view_pixels, 400, 8);

    // The drag's corners, in whichever order it went.
    const auto order = [](float a, float b, float& low, float& high) {
        low = a <= b ? a : b;
        high = a <= b ? b : a;
    };
    order(state.drag_start_col, state.drag_end_col, state.sel_left, state.sel_right);
    order(state.drag_start_row, state.drag_end_row, state.sel_top, state.sel_bottom);

    // Two outlines one pixel apart: an inverted frame two pixels thick along
    // the inside of the selected chips.
    const float left = 12 * chip + 16;
    const float x1 = left + state.sel_left * chip;
    const float y1 = 8 + state.sel_top * chip;
    form.xor_frame(x1, y1, left + state.sel_right * chip + 31, 8 + state.sel_bottom * chip + 31);
    form.xor_frame(x1 + 1, y1 + 1, left + state.sel_right * chip + 30, 8 + state.sel_bottom * chip + 30);

    draw_material_rulers(state);
}

}  // namespace render
