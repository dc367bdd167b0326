#include "platform/window/sheet_size.h"

#include <cmath>

#include "platform/image/pixel_rect.h"

namespace platform {

int max_sheet_side_chips(int chip_pixels) { return max_image_side / chip_pixels; }

long long max_sheet_chips(int chip_pixels)
{
    return max_image_pixels / (static_cast<long long>(chip_pixels) * chip_pixels);
}

std::string sheet_size_refusal(int width_chips, int height_chips, int chip_pixels)
{
    if (chip_pixels < min_chip_pixels || chip_pixels > max_chip_pixels)
        return "チップの大きさは " + std::to_string(min_chip_pixels) + " から " + std::to_string(max_chip_pixels) +
               " ピクセルまでです。";
    const int side = max_sheet_side_chips(chip_pixels);
    const std::string range = "1 から " + std::to_string(side) + " チップまでです。";
    if (width_chips < 1 || width_chips > side)
        return "幅は " + range;
    if (height_chips < 1 || height_chips > side)
        return "高さは " + range;
    const long long most = max_sheet_chips(chip_pixels);
    if (static_cast<long long>(width_chips) * height_chips > most) {
        const auto square = static_cast<long long>(std::sqrt(static_cast<double>(most)));
        return "幅と高さの積は " + std::to_string(most) + " チップ（" + std::to_string(square) + " x " +
               std::to_string(square) + " チップ分）までです。";
    }
    return {};
}

}  // namespace platform
