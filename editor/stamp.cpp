/*
 * Blends straight-alpha pixels, and keeps a block of pixels that can be copied from a bitmap,
 * flipped or turned, and put down on another bitmap. Colours and presence flags lie in two
 * parallel row-major arrays, so a step that moves a pixel has to move its flag too. take fills
 * both arrays; turn and paint do nothing until it has run, or after make_plain. A change to the
 * block advances the serial, while paint leaves the block as it is.
 */
#include "editor/stamp.h"

#include <algorithm>
#include <utility>

namespace editor {

std::uint32_t over(std::uint32_t top, std::uint32_t under)
{
    const std::uint32_t top_alpha = top >> 24;
    if (top_alpha == 255)
        return top;
    // Besides saving work, this keeps total above zero: with both pixels fully transparent the
    // division below would be by zero.
    if (top_alpha == 0)
        return under;
    const std::uint32_t under_alpha = under >> 24;
    // In units of 1 / (255 x 255): the top's coverage plus what it lets
    // through of the under pixel's, which weight the two colours.
    const std::uint32_t top_weight = top_alpha * 255;
    // Half-transparent red 0x80FF0000 over opaque blue 0xFF0000FF: the weights are 128 x 255 =
    // 32640 and 255 x 127 = 32385, total 65025. Alpha comes out as 255, red as 128 and blue as
    // 127, so 0xFF80007F.
    const std::uint32_t under_weight = under_alpha * (255 - top_alpha);
    const std::uint32_t total = top_weight + under_weight;
    // Integer division to the nearest, halves upwards. The largest numerator is 255 x 65025, which
    // still fits 32 bits when doubled.
    const auto rounded = [](std::uint32_t numerator, std::uint32_t denominator) {
        return (2 * numerator + denominator) / (2 * denominator);
    };
    std::uint32_t result = rounded(total, 255) << 24;
    for (const int shift : {16, 8, 0}) {
        const std::uint32_t t = (top >> shift) & 0xFF;
        const std::uint32_t u = (under >> shift) & 0xFF;
        result |= rounded(t * top_weight + u * under_weight, total) << shift;
    }
    return result;
}

void Stamp::make_plain()
{
    own_ = false;
    width_ = 0;
    height_ = 0;
    pixels_.clear();
    present_.clear();
    ++serial_;
}

void Stamp::take(const platform::Bitmap& source, int x, int y, int width, int height)
{
    own_ = true;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    present_.assign(pixels_.size(), 0);
    ++serial_;
    // Columns of the stamp that source covers. With x = -2, width 5 and a source 10 wide they run
    // from 2 up to 5, and columns 0 and 1 stay absent. Using from_x as the lower bound below makes
    // the range empty when the rectangle misses source.
    const int from_x = std::clamp(-x, 0, width_);
    const int to_x = std::clamp(source.width() - x, from_x, width_);
    for (int r = std::max(-y, 0); r < height_ && y + r < source.height(); ++r) {
        const std::uint32_t* row = source.row(y + r);
        for (int c = from_x; c < to_x; ++c) {
            pixels_[index(c, r)] = row[x + c];
            present_[index(c, r)] = 1;
        }
    }
}

void Stamp::turn(StampTurn how)
{
    if (!own_)
        return;
    ++serial_;
    std::vector<std::uint32_t> pixels(pixels_.size());
    std::vector<std::uint8_t> present(present_.size());
    const bool quarter = how == StampTurn::Clockwise || how == StampTurn::CounterClockwise;
    const int new_width = quarter ? height_ : width_;
    // Where the pixel at (x, y) goes, in the turned stamp.
    const auto place = [&](int x, int y) -> std::pair<int, int> {
        switch (how) {
        case StampTurn::FlipLeftRight:
            return {width_ - 1 - x, y};
        case StampTurn::FlipTopBottom:
            return {x, height_ - 1 - y};
        case StampTurn::Clockwise:
            // In a stamp 3 wide and 2 high, the top-left pixel (0, 0) goes to (1, 0), the top
            // right of the new 2 x 3 stamp.
            return {height_ - 1 - y, x};
        case StampTurn::CounterClockwise:
            return {y, width_ - 1 - x};
        }
        return {x, y};
    };
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const auto [to_x, to_y] = place(x, y);
            // index() would still use the old width here, so the target position is worked out
            // with new_width.
            const std::size_t to =
                static_cast<std::size_t>(to_y) * static_cast<std::size_t>(new_width) + static_cast<std::size_t>(to_x);
            pixels[to] = pixels_[index(x, y)];
            present[to] = present_[index(x, y)];
        }
    }
    // The sizes are exchanged only after the loop, because place and index read the old ones.
    if (quarter)
        std::swap(width_, height_);
    pixels_ = std::move(pixels);
    present_ = std::move(present);
}

void Stamp::paint(platform::Bitmap& target, int x, int y, bool composite) const
{
    paint(target, x, y, composite, {0, 0, target.width(), target.height()});
}

void Stamp::paint(platform::Bitmap& target, int x, int y, bool composite, StampArea limit) const
{
    if (!own_)
        return;
    // The stamp's columns and rows that land inside both the limit and the target.
    const int left = std::max({limit.x, 0, x});
    // Ends are exclusive. A stamp 5 wide at x = -2 on a target 10 wide covers target columns 0 to
    // 2, which are its own columns 2 to 4.
    const int right = std::min({limit.x + limit.width, target.width(), x + width_});
    const int top = std::max({limit.y, 0, y});
    const int bottom = std::min({limit.y + limit.height, target.height(), y + height_});
    if (left >= right || top >= bottom)
        return;
    // Each row is made beside the sheet and written in one go, so that a row
    // that comes out as it was leaves the sheet unchanged.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(right - left));
    for (int ty = top; ty < bottom; ++ty) {
        const std::uint32_t* under = static_cast<const platform::Bitmap&>(target).row(ty) + left;
        for (int tx = left; tx < right; ++tx) {
            const std::size_t at = index(tx - x, ty - y);
            std::uint32_t& out = row[static_cast<std::size_t>(tx - left)];
            out = under[tx - left];
            // An absent pixel keeps the target's colour, copied into the row just before.
            if (present_[at] != 0)
                out = composite ? over(pixels_[at], out) : pixels_[at];
        }
        target.write_pixels(left, ty, row.data(), right - left);
    }
}

}  // namespace editor
