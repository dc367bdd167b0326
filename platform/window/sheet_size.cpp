/*
 * Checks a sheet's size in chips against image limits held in pixels. Whole division turns those
 * limits into chips, so rounding falls on the smaller side. sheet_size_refusal tests the chip size
 * first, because the later limits divide by it, then each side, then the product, and words only
 * the first failure.
 */
#include "platform/window/sheet_size.h"

#include <cmath>

#include "platform/image/pixel_rect.h"
#include "platform/window/translation.h"

namespace platform {

int max_sheet_side_chips(int chip_pixels) { return max_image_side / chip_pixels; }

long long max_sheet_chips(int chip_pixels)
{
    return max_image_pixels / (static_cast<long long>(chip_pixels) * chip_pixels);
}

std::string sheet_size_refusal(int width_chips, int height_chips, int chip_pixels)
{
    if (chip_pixels < min_chip_pixels || chip_pixels > max_chip_pixels)
        return fill(translate("SheetSizeDialog", "チップの大きさは %1 から %2 ピクセルまでです。"),
                    {std::to_string(min_chip_pixels), std::to_string(max_chip_pixels)});
    const int side = max_sheet_side_chips(chip_pixels);
    const std::string most_side = std::to_string(side);
    if (width_chips < 1 || width_chips > side)
        return fill(translate("SheetSizeDialog", "幅は 1 から %1 チップまでです。"), {most_side});
    if (height_chips < 1 || height_chips > side)
        return fill(translate("SheetSizeDialog", "高さは 1 から %1 チップまでです。"), {most_side});
    const long long most = max_sheet_chips(chip_pixels);
    if (static_cast<long long>(width_chips) * height_chips > most) {
        // Cut to a whole number, so the square named fits the limit: 1000 chips would be given as
        // 31 x 31.
        const auto square = static_cast<long long>(std::sqrt(static_cast<double>(most)));
        return fill(translate("SheetSizeDialog", "幅と高さの積は %1 チップ（%2 x %2 チップ分）までです。"),
                    {std::to_string(most), std::to_string(square)});
    }
    return {};
}

}  // namespace platform
