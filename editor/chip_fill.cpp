#include "editor/chip_fill.h"

#include <algorithm>
#include <cstring>

namespace editor {

namespace {

std::int32_t chips_over(std::int32_t pixels, std::int32_t chip) { return (pixels + chip - 1) / chip; }

std::size_t at(std::int32_t col, std::int32_t row, std::int32_t columns)
{
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(col);
}

ChipMask empty_mask(const platform::Bitmap& sheet, std::int32_t chip)
{
    ChipMask mask;
    mask.columns = chip_columns(sheet, chip);
    mask.rows = chip_rows(sheet, chip);
    mask.in.assign(static_cast<std::size_t>(mask.columns) * static_cast<std::size_t>(mask.rows), 0);
    return mask;
}

std::int32_t mod(std::int32_t a, std::int32_t b)
{
    const std::int32_t m = a % b;
    return m < 0 ? m + b : m;
}

}  // namespace

std::int32_t chip_columns(const platform::Bitmap& sheet, std::int32_t chip)
{
    return sheet.holds_image() && chip > 0 ? chips_over(sheet.width(), chip) : 0;
}

std::int32_t chip_rows(const platform::Bitmap& sheet, std::int32_t chip)
{
    return sheet.holds_image() && chip > 0 ? chips_over(sheet.height(), chip) : 0;
}

ChipMask equal_chip_area(const platform::Bitmap& sheet, std::int32_t chip, std::int32_t col, std::int32_t row)
{
    ChipMask mask = empty_mask(sheet, chip);
    if (col < 0 || row < 0 || col >= mask.columns || row >= mask.rows)
        return mask;
    const std::int32_t width = sheet.width();
    const std::int32_t height = sheet.height();
    const std::int32_t seed_width = std::min(chip, width - col * chip);
    const std::int32_t seed_height = std::min(chip, height - row * chip);
    // Each chip is compared once: in[] says 1 for a chip of the area, 2 for
    // one found unequal; the stack holds the chips whose neighbours are next.
    const auto equal_to_seed = [&](std::int32_t c, std::int32_t r) {
        const std::int32_t w = std::min(seed_width, width - c * chip);
        const std::int32_t h = std::min(seed_height, height - r * chip);
        const std::size_t bytes = static_cast<std::size_t>(w) * sizeof(std::uint32_t);
        for (std::int32_t y = 0; y < h; ++y)
            if (std::memcmp(sheet.row(row * chip + y) + col * chip, sheet.row(r * chip + y) + c * chip, bytes) != 0)
                return false;
        return true;
    };
    std::vector<std::uint32_t> stack;
    const auto visit = [&](std::int32_t c, std::int32_t r) {
        if (c < 0 || r < 0 || c >= mask.columns || r >= mask.rows)
            return;
        std::uint8_t& mark = mask.in[at(c, r, mask.columns)];
        if (mark != 0)
            return;
        mark = equal_to_seed(c, r) ? 1 : 2;
        if (mark == 1)
            stack.push_back(static_cast<std::uint32_t>(at(c, r, mask.columns)));
    };
    mask.in[at(col, row, mask.columns)] = 1;
    stack.push_back(static_cast<std::uint32_t>(at(col, row, mask.columns)));
    while (!stack.empty()) {
        const std::uint32_t index = stack.back();
        stack.pop_back();
        ++mask.count;
        const auto c = static_cast<std::int32_t>(index % static_cast<std::uint32_t>(mask.columns));
        const auto r = static_cast<std::int32_t>(index / static_cast<std::uint32_t>(mask.columns));
        visit(c - 1, r);
        visit(c + 1, r);
        visit(c, r - 1);
        visit(c, r + 1);
    }
    for (std::uint8_t& mark : mask.in)
        if (mark == 2)
            mark = 0;
    return mask;
}

ChipMask chip_rectangle(const platform::Bitmap& sheet, std::int32_t chip, std::int32_t col, std::int32_t row,
                        std::int32_t end_col, std::int32_t end_row)
{
    ChipMask mask = empty_mask(sheet, chip);
    const std::int32_t left = std::max(std::min(col, end_col), 0);
    const std::int32_t right = std::min(std::max(col, end_col), mask.columns - 1);
    const std::int32_t top = std::max(std::min(row, end_row), 0);
    const std::int32_t bottom = std::min(std::max(row, end_row), mask.rows - 1);
    for (std::int32_t r = top; r <= bottom; ++r) {
        for (std::int32_t c = left; c <= right; ++c) {
            mask.in[at(c, r, mask.columns)] = 1;
            ++mask.count;
        }
    }
    return mask;
}

void tile_stamp(platform::Bitmap& sheet, std::int32_t chip, const ChipMask& mask, const Stamp& stamp,
                std::int32_t origin_col, std::int32_t origin_row, bool composite)
{
    if (chip <= 0 || stamp.plain() || stamp.width() <= 0 || stamp.height() <= 0 || mask.count == 0)
        return;
    // The stamp laid out over whole chips, and for each of its chips whether
    // its rows can be written as they are: every pixel present, and, drawn
    // over the sheet, opaque.
    const std::int32_t tile_columns = chips_over(stamp.width(), chip);
    const std::int32_t tile_rows = chips_over(stamp.height(), chip);
    const std::int32_t tile_width = tile_columns * chip;
    const std::int32_t tile_height = tile_rows * chip;
    std::vector<std::uint32_t> tile(static_cast<std::size_t>(tile_width) * static_cast<std::size_t>(tile_height), 0);
    std::vector<std::uint8_t> present(tile.size(), 0);
    std::vector<std::uint8_t> direct(static_cast<std::size_t>(tile_columns) * static_cast<std::size_t>(tile_rows), 1);
    for (std::int32_t y = 0; y < tile_height; ++y) {
        for (std::int32_t x = 0; x < tile_width; ++x) {
            const std::size_t i = at(x, y, tile_width);
            const bool here = x < stamp.width() && y < stamp.height() && stamp.present(x, y);
            if (here) {
                tile[i] = stamp.pixel(x, y);
                present[i] = 1;
            }
            if (!here || (composite && (tile[i] >> 24) != 255))
                direct[at(x / chip, y / chip, tile_columns)] = 0;
        }
    }

    const std::int32_t width = sheet.width();
    const std::int32_t height = sheet.height();
    std::vector<std::uint32_t> row_pixels(static_cast<std::size_t>(chip));
    for (std::int32_t r = 0; r < mask.rows; ++r) {
        for (std::int32_t c = 0; c < mask.columns; ++c) {
            if (!mask.contains(c, r))
                continue;
            const std::int32_t tile_col = mod(c - origin_col, tile_columns);
            const std::int32_t tile_row = mod(r - origin_row, tile_rows);
            const bool as_is = direct[at(tile_col, tile_row, tile_columns)] != 0;
            const std::int32_t w = std::min(chip, width - c * chip);
            const std::int32_t h = std::min(chip, height - r * chip);
            for (std::int32_t y = 0; y < h; ++y) {
                const std::size_t from = at(tile_col * chip, tile_row * chip + y, tile_width);
                if (as_is) {
                    sheet.write_pixels(c * chip, r * chip + y, tile.data() + from, w);
                    continue;
                }
                const std::uint32_t* under = static_cast<const platform::Bitmap&>(sheet).row(r * chip + y) + c * chip;
                for (std::int32_t x = 0; x < w; ++x) {
                    std::uint32_t& out = row_pixels[static_cast<std::size_t>(x)];
                    out = under[x];
                    if (present[from + static_cast<std::size_t>(x)] != 0)
                        out = composite ? over(tile[from + static_cast<std::size_t>(x)], out)
                                        : tile[from + static_cast<std::size_t>(x)];
                }
                sheet.write_pixels(c * chip, r * chip + y, row_pixels.data(), w);
            }
        }
    }
}

void erase_chips(platform::Bitmap& sheet, std::int32_t chip, const ChipMask& mask)
{
    if (chip <= 0)
        return;
    const std::vector<std::uint32_t> clear(static_cast<std::size_t>(chip), 0);
    for (std::int32_t r = 0; r < mask.rows; ++r)
        for (std::int32_t c = 0; c < mask.columns; ++c)
            if (mask.contains(c, r))
                for (std::int32_t y = 0; y < std::min(chip, sheet.height() - r * chip); ++y)
                    sheet.write_pixels(c * chip, r * chip + y, clear.data(), std::min(chip, sheet.width() - c * chip));
}

}  // namespace editor
