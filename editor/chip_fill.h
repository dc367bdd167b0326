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
// The same over the pixels of a snapshot (read in another thread).
ChipMask equal_chip_area(const platform::BitmapSnapshot& sheet, std::int32_t chip, std::int32_t col, std::int32_t row);

// The chips of the rectangle between two corner chips (in any order), as far
// as the sheet has them.
ChipMask chip_rectangle(const platform::Bitmap& sheet, std::int32_t chip, std::int32_t col, std::int32_t row,
                        std::int32_t end_col, std::int32_t end_row);
ChipMask chip_rectangle(const platform::BitmapSnapshot& sheet, std::int32_t chip, std::int32_t col, std::int32_t row,
                        std::int32_t end_col, std::int32_t end_row);

// The stamp laid out over whole chips, ready to be put into chips of a sheet
// one at a time: its top-left chip at chip (origin_col, origin_row) and
// repeated across and down from there, replacing what is there or drawn
// over it. Where the stamp has no pixel the sheet keeps its own; a stamp
// that is not a whole number of chips repeats at the chips it covers.
class StampTiles {
public:
    StampTiles(const Stamp& stamp, std::int32_t chip, std::int32_t origin_col, std::int32_t origin_row, bool composite);
    // Writes chip (col, row) of the sheet, and nothing else.
    void put(platform::Bitmap& sheet, std::int32_t col, std::int32_t row) const;

private:
    std::int32_t chip_;
    std::int32_t origin_col_;
    std::int32_t origin_row_;
    bool composite_;
    std::int32_t columns_ = 0;  // the stamp's chips across and down; 0 for none
    std::int32_t rows_ = 0;
    std::vector<std::uint32_t> pixels_;  // columns_ x chip_ across, rows_ x chip_ down
    std::vector<std::uint8_t> present_;
    // Per chip of the stamp: its rows can be written as they are (every
    // pixel present and, drawn over the sheet, opaque).
    std::vector<std::uint8_t> as_is_;
};

// A fill worked out in a thread (editor/sheet_work.h): the chips it reaches,
// found there, and what goes into them.
struct FillPlan {
    ChipMask mask;
    StampTiles tiles;
    bool erase = false;
};

// Puts the tiles into every chip of the mask.
void tile_stamp(platform::Bitmap& sheet, const ChipMask& mask, const StampTiles& tiles);

// Makes every pixel of chip (col, row) fully transparent (0x00000000).
void erase_chip(platform::Bitmap& sheet, std::int32_t chip, std::int32_t col, std::int32_t row);

}  // namespace editor
