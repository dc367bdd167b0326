#include "pointer/chip_path.h"

#include <algorithm>
#include <cstdlib>

namespace pointer {

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

ChipAt chip_of(std::int32_t x, std::int32_t y, std::int32_t chip)
{
    return {static_cast<std::int32_t>(floor_div(x, chip)), static_cast<std::int32_t>(floor_div(y, chip))};
}

std::vector<ChipAt> chips_crossed(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x, std::int32_t to_y,
                                  std::int32_t chip)
{
    std::vector<ChipAt> chips;
    ChipAt at = chip_of(from_x, from_y, chip);
    const ChipAt end = chip_of(to_x, to_y, chip);
    if (at == end || chip <= 0)
        return chips;
    // In doubled pixels a pixel's centre is odd and every chip edge even, so
    // the line meets an edge only between two centres and the comparisons
    // below stay exact in whole numbers.
    const std::int64_t edge = 2 * static_cast<std::int64_t>(chip);
    const std::int64_t x0 = 2 * static_cast<std::int64_t>(from_x) + 1;
    const std::int64_t y0 = 2 * static_cast<std::int64_t>(from_y) + 1;
    const std::int64_t dx = 2 * (static_cast<std::int64_t>(to_x) - from_x);
    const std::int64_t dy = 2 * (static_cast<std::int64_t>(to_y) - from_y);
    const int step_x = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const int step_y = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    // The next edge the line meets across x and across y.
    std::int64_t edge_x = (at.col + (step_x > 0 ? 1 : 0)) * edge;
    std::int64_t edge_y = (at.row + (step_y > 0 ? 1 : 0)) * edge;
    const std::size_t most = static_cast<std::size_t>(std::abs(end.col - at.col) + std::abs(end.row - at.row));
    chips.reserve(most);
    while (!(at == end) && chips.size() < most) {
        // Which edge comes first along the line: compare the fractions
        // |edge_x - x0| / |dx| and |edge_y - y0| / |dy| crosswise.
        bool cross_x = step_x != 0;
        bool cross_y = step_y != 0;
        if (cross_x && cross_y) {
            const std::int64_t along_x = std::abs(edge_x - x0) * std::abs(dy);
            const std::int64_t along_y = std::abs(edge_y - y0) * std::abs(dx);
            cross_x = along_x <= along_y;
            cross_y = along_y <= along_x;
        }
        if (cross_x) {
            at.col += step_x;
            edge_x += step_x * edge;
        }
        if (cross_y) {
            at.row += step_y;
            edge_y += step_y * edge;
        }
        chips.push_back(at);
    }
    return chips;
}

bool line_meets_box(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x, std::int32_t to_y, std::int32_t left,
                    std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // The part of the line inside each pair of edges, as a range of its
    // parameter from 0 (from) to 1 (to); the line meets the box where all overlap.
    const double x0 = from_x + 0.5;
    const double y0 = from_y + 0.5;
    const double dx = static_cast<double>(to_x) - from_x;
    const double dy = static_cast<double>(to_y) - from_y;
    double low = 0;
    double high = 1;
    const auto within = [&low, &high](double start, double delta, double min, double max) {
        if (delta == 0)
            return start > min && start < max;
        const double a = (min - start) / delta;
        const double b = (max - start) / delta;
        low = std::max(low, std::min(a, b));
        high = std::min(high, std::max(a, b));
        return low < high;
    };
    return within(x0, dx, left, right) && within(y0, dy, top, bottom);
}

}  // namespace pointer
