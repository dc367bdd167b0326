#pragma once
// Filling chips of a sheet with a stamp: which chips a fill reaches, and the
// stamp put into each of them, repeated from one chip so that a stamp of
// several chips tiles seamlessly. Chip (c, r) covers the pixels from
// (c x chip, r x chip), chip pixels each way, cut at the sheet's edges.
#include <cstdint>
#include <vector>

#include "editor/stamp.h"
#include "platform/image/bitmap.h"

namespace editor {

// A set of the sheet's chips, row by row.
struct ChipMask {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> in;  // columns x rows, 1 for a chip in the set
    std::size_t count = 0;

    bool contains(std::int32_t col, std::int32_t row) const
    {
        return col >= 0 && row >= 0 && col < columns && row < rows &&
               in[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(col)] !=
                   0;
    }
};

// The sheet's chips, counting a partial one at the right and bottom edges.
std::int32_t chip_columns(const platform::Bitmap& sheet, std::int32_t chip);
std::int32_t chip_rows(const platform::Bitmap& sheet, std::int32_t chip);

// The chips reached from chip (col, row) through its four neighbours, step
// by step, that are equal to it pixel for pixel, alpha included. A partial
// chip at the edge is compared where both chips have pixels. Empty when
// (col, row) is no chip of the sheet.
ChipMask equal_chip_area(const platform::Bitmap& sheet, std::int32_t chip, std::int32_t col, std::int32_t row);

// The chips of the rectangle between two corner chips (in any order), as far
// as the sheet has them.
ChipMask chip_rectangle(const platform::Bitmap& sheet, std::int32_t chip, std::int32_t col, std::int32_t row,
                        std::int32_t end_col, std::int32_t end_row);

// Puts the stamp's own pixels into every chip of the mask, its top-left chip
// at chip (origin_col, origin_row) and repeated across and down from there,
// replacing what is there or drawn over it. Where the stamp has no pixel
// the sheet keeps its own; a stamp that is not a whole number of chips
// repeats at the chips it covers.
void tile_stamp(platform::Bitmap& sheet, std::int32_t chip, const ChipMask& mask, const Stamp& stamp,
                std::int32_t origin_col, std::int32_t origin_row, bool composite);

// Makes every pixel of the mask's chips fully transparent (0x00000000).
void erase_chips(platform::Bitmap& sheet, std::int32_t chip, const ChipMask& mask);

}  // namespace editor
