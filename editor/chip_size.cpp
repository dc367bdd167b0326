#include "editor/chip_size.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "render/view_geometry.h"

namespace editor {

bool valid_chip_size(int pixels) { return pixels >= min_chip_pixels && pixels <= max_chip_pixels; }

namespace {

// The chip of the new grid that holds the first pixel of chip `chips` of the old one.
float regrid(float chips, float old_chip, float new_chip) { return std::floor(chips * old_chip / new_chip); }

std::int16_t regrid_position(std::int16_t position, float old_chip, float new_chip)
{
    const float chips = regrid(static_cast<float>(position), old_chip, new_chip);
    return static_cast<std::int16_t>(
        std::clamp<float>(chips, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

void change_chip_size(EditorState& state, int pixels)
{
    const float old_chip = state.chip_size;
    const auto new_chip = static_cast<float>(pixels);
    if (!valid_chip_size(pixels) || new_chip == old_chip)
        return;
    state.edit_scroll_x = regrid_position(state.edit_scroll_x, old_chip, new_chip);
    state.edit_scroll_y = regrid_position(state.edit_scroll_y, old_chip, new_chip);
    state.material_scroll_x = regrid_position(state.material_scroll_x, old_chip, new_chip);
    state.material_scroll_y = regrid_position(state.material_scroll_y, old_chip, new_chip);

    // The selection covers the chips that hold its old pixels, as far as the
    // material view shows them.
    // A zoom that would make a chip a fraction of a pixel goes back to 1x.
    for (render::View* view : {&state.views.edit, &state.views.material})
        if (!render::zoom_allowed(view->zoom, new_chip))
            view->zoom = render::Zoom{};
    const render::View& material = state.views.material;
    const auto cover = [&](float& start, float& end, float shown) {
        const float last = std::ceil(shown) - 1;
        const float low = std::min(start, end);
        const float high = std::max(start, end);
        start = std::clamp(regrid(low, old_chip, new_chip), 0.0f, last);
        end = std::clamp(std::floor(((high + 1) * old_chip - 1) / new_chip), 0.0f, last);
    };
    cover(state.drag_start_col, state.drag_end_col, material.chips_across(new_chip));
    cover(state.drag_start_row, state.drag_end_row, material.chips_down(new_chip));
    state.stroke.picking = false;
    // A stamp with pixels of its own keeps them; a paste composited on the
    // old grid says nothing about the new one.
    state.stroke.last_composited.valid = false;
    state.chip_size = new_chip;
}

}  // namespace editor
