#pragma once
// Where the two views and their rulers lie in the window, in client pixels,
// and how a view's chips map onto them at its zoom: one home for the numbers
// that drawing, the pointer and scrolling share.
//
// A chip of chip_size sheet pixels takes cell() client pixels on screen: the
// chip size times the view's zoom. Everything that turns a sheet chip into a
// place on screen, or back, goes through a View.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace render {

// The default layout: both views square, default_view_chips chips of 32
// pixels across.
inline constexpr float view_pixels = 352;
inline constexpr float default_view_chips = 11;

// The views' top-left corners at the default layout.
inline constexpr float view_top = 8;
inline constexpr float edit_view_left = 8;
inline constexpr float material_view_left = 400;
// Between the views' facing edges: the edit view's vertical scroll bar and
// its row ruler, and a gap.
inline constexpr float views_gap = 40;

// The ruler strips, measured from the view's edge they follow: the column
// strip below the view's horizontal scroll bar, its border line along the
// bottom; the row strip beside the view's vertical scroll bar, its border
// line along the outer edge.
inline constexpr float strip_inner = 16;
inline constexpr float strip_outer = 36;

// The ruler labels: each cell starts a pixel inside its chip's cell, and is
// the label's 13 x 17 (columns) or 17 x 13 (rows); the column labels stand at
// the strip's top, the row labels two pixels inside theirs.
inline constexpr float first_label_offset = 1;
inline constexpr float row_label_inset = 2;
inline constexpr float label_cell_across = 12;  // plus one: both edges included
inline constexpr float label_cell_along = 16;
// A label needs its cell and the chip's tick before it: on cells narrower
// than this, only every second or fourth (eighth, ...) chip is numbered.
inline constexpr float label_room = 14;

// Every how many chips a ruler writes a number on cells of this many pixels:
// 1, 2, 4, ...
inline float label_step_for(float cell)
{
    float step = 1;
    while (step * cell < label_room)
        step *= 2;
    return step;
}

// The client area of the default layout, and the room at its bottom right
// beyond the material view's row ruler and the buttons.
inline constexpr int default_client_width = 798;
inline constexpr int default_client_height = 454;

// Screen pixels per sheet pixel: times / parts.
struct Zoom {
    int times = 1;
    int parts = 1;
    bool operator==(const Zoom&) const = default;
};

// The zoom steps, out to in; 1x is the step at one_to_one.
inline constexpr std::array<Zoom, 8> zoom_steps{{{1, 4}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 1}}};
inline constexpr std::size_t one_to_one = 2;

// One view: its area in client pixels and its zoom.
struct View {
    float left = 0;
    float top = view_top;
    float width = view_pixels;
    float height = view_pixels;
    Zoom zoom;

    // The first pixel right of it, and below it.
    float right() const { return left + width; }
    float bottom() const { return top + height; }
    // The client pixels of a chip's side.
    float cell(float chip) const { return chip * static_cast<float>(zoom.times) / static_cast<float>(zoom.parts); }
    // How many chips the view shows across and down; a fraction when the
    // last column or row is shown in part. A view chip is one when it starts
    // inside the view, as a sheet's last partial chip is.
    float chips_across(float chip) const { return width / cell(chip); }
    float chips_down(float chip) const { return height / cell(chip); }
    // The client pixels across (or down) that a frame over span + 1 chips
    // covers from view column (row) first on, cut at the view's far edge.
    float frame_across(float first, float span, float chip) const
    {
        return std::min((span + 1) * cell(chip), width - first * cell(chip));
    }
    float frame_down(float first, float span, float chip) const
    {
        return std::min((span + 1) * cell(chip), height - first * cell(chip));
    }
    // The view column (row) that holds client pixel x (y); negative left
    // of (above) the view.
    float column_at(float x, float chip) const { return std::floor((x - left) / cell(chip)); }
    float row_at(float y, float chip) const { return std::floor((y - top) / cell(chip)); }
    // Where view column col (row) starts on screen.
    float column_x(float col, float chip) const { return left + col * cell(chip); }
    float row_y(float row, float chip) const { return top + row * cell(chip); }
    bool contains(float x, float y) const { return x >= left && x < right() && y >= top && y < bottom(); }

    // The ruler strips.
    float column_strip_top() const { return bottom() + strip_inner; }
    float column_strip_bottom() const { return bottom() + strip_outer; }
    float row_strip_inner() const { return right() + strip_inner; }
    float row_strip_outer() const { return right() + strip_outer; }
    // Every how many chips its rulers write a number.
    float label_step(float chip) const { return label_step_for(cell(chip)); }
};

// Whether a view can show chips of chip pixels at the zoom: each chip a
// whole number of client pixels, at least one.
inline bool zoom_allowed(Zoom zoom, float chip)
{
    if (zoom.times < 1 || zoom.parts < 1)
        return false;
    const float cell = chip * static_cast<float>(zoom.times) / static_cast<float>(zoom.parts);
    return cell >= 1 && cell == std::floor(cell);
}

// The zoom one step in (direction 1) or out (-1) from the view's, or its own
// when there is none. Below 1x a step out is taken only while the view does
// not show the whole sheet (of the size given, in pixels): zoomed out is for
// seeing all of it, not for making it small.
inline Zoom next_zoom(const View& view, int direction, float chip, float sheet_width, float sheet_height)
{
    std::size_t at = one_to_one;
    for (std::size_t i = 0; i < zoom_steps.size(); ++i)
        if (zoom_steps[i] == view.zoom)
            at = i;
    for (std::size_t i = at;;) {
        if (direction > 0 ? i + 1 >= zoom_steps.size() : i == 0)
            return view.zoom;
        i = direction > 0 ? i + 1 : i - 1;
        const Zoom zoom = zoom_steps[i];
        if (!zoom_allowed(zoom, chip))
            continue;
        if (direction < 0 && i < one_to_one && view.chips_across(chip) >= sheet_width / chip &&
            view.chips_down(chip) >= sheet_height / chip)
            return view.zoom;
        return zoom;
    }
}

// The scroll position (in chips) that keeps the sheet chip under client
// coordinate at (x or y) where it is after the view's cell changes from
// old_cell to its own: the chip's view column (row) at the old cell, plus
// the old position, less its view column at the new. Unclamped.
inline float scroll_keeping(float position, float view_start, float at, float old_cell, float new_cell)
{
    const float sheet_chip = position + std::floor((at - view_start) / old_cell);
    return sheet_chip - std::floor((at - view_start) / new_cell);
}

// The two views as the window shows them, and whether the chip grid is on:
// kept beside the editor state, which reaches it by one member. The layout
// follows the window's client size; the zooms are the user's.
struct Views {
    static View at(float left)
    {
        View view;
        view.left = left;
        return view;
    }

    View edit = at(edit_view_left);
    View material = at(material_view_left);
    bool grid = false;
    // The client size the views were laid out for; zero before the first.
    int client_width = 0;
    int client_height = 0;
};

// Lays the views out for a client area, in whole steps of 32 pixels (the
// default chip), whatever the chip size and the zoom, so that the controls
// stay where they are while those change: at the default client size, or
// smaller, the default layout;
// larger, both views grow down alike, and across the edit view takes four
// chips of the room for every one the material view takes. The rest of the
// room stays beyond the material view and below the buttons.
inline void lay_out_views(Views& views, int client_width, int client_height)
{
    constexpr float chip = 32;
    const auto whole_chips = [chip](int extra) {
        return extra > 0 ? std::floor(static_cast<float>(extra) / chip) : 0.0f;
    };
    const float across = whole_chips(client_width - default_client_width);
    const float down = whole_chips(client_height - default_client_height);
    const float material_share = std::floor(across / 5);
    views.edit.left = edit_view_left;
    views.edit.width = view_pixels + (across - material_share) * chip;
    views.material.left = views.edit.right() + views_gap;
    views.material.width = view_pixels + material_share * chip;
    views.edit.top = views.material.top = view_top;
    views.edit.height = views.material.height = view_pixels + down * chip;
    views.client_width = client_width;
    views.client_height = client_height;
}

}  // namespace render
