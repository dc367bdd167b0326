/*
 * Finds the chips a fill covers as a ChipMask and writes stamp pixels or transparency into chips.
 * The searches are templates that only read, so one body serves both a live bitmap and, through
 * SnapshotSheet, a snapshot. StampTiles lays the stamp out once when it is built, and put() then
 * copies one chip of that layout at a time; tile_stamp joins the two halves by calling it for the
 * chips in the mask. Changes to a sheet go through its write_pixels, a row of one chip at a time.
 */
#include "editor/chip_fill.h"

#include <algorithm>
#include <cstring>

namespace editor {

namespace {

// Rounds up, so a partial chip counts: 100 pixels in chips of 32 give (100 + 31) / 32 = 4.
std::int32_t chips_over(std::int32_t pixels, std::int32_t chip) { return (pixels + chip - 1) / chip; }

// Both factors are widened before the multiplication, so a large sheet does not overflow 32 bits.
std::size_t at(std::int32_t col, std::int32_t row, std::int32_t columns)
{
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(col);
}

// A snapshot's pixels read as a sheet's, so that an area can be found in
// another thread while the sheet stays where it is.
struct SnapshotSheet {
    // Held by reference: the snapshot has to outlive this wrapper.
    const platform::BitmapSnapshot& image;
    bool holds_image() const { return image.pixels != nullptr; }
    std::int32_t width() const { return image.width; }
    std::int32_t height() const { return image.height; }
    const std::uint32_t* row(std::int32_t y) const
    {
        return image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    }
};

// Without an image or with a chip size of 0 or less the mask is 0 x 0. The callers' bounds checks
// then reject every chip, and nothing is divided by the chip size.
template <typename Sheet>
ChipMask empty_mask(const Sheet& sheet, std::int32_t chip)
{
    ChipMask mask;
    const bool any = sheet.holds_image() && chip > 0;
    mask.columns = any ? chips_over(sheet.width(), chip) : 0;
    mask.rows = any ? chips_over(sheet.height(), chip) : 0;
    mask.in.assign(static_cast<std::size_t>(mask.columns) * static_cast<std::size_t>(mask.rows), 0);
    return mask;
}

// Remainder that is never negative for a positive b: -1 % 3 is -1 in C++, and becomes 2 here.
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

namespace {

// Flood fill with a stack of its own instead of recursion, so a large area cannot exhaust the call
// stack. A start outside the sheet returns the mask at its full size with no chip set.
template <typename Sheet>
ChipMask area_of_equal_chips(const Sheet& sheet, std::int32_t chip, std::int32_t col, std::int32_t row)
{
    ChipMask mask = empty_mask(sheet, chip);
    if (col < 0 || row < 0 || col >= mask.columns || row >= mask.rows)
        return mask;
    const std::int32_t width = sheet.width();
    const std::int32_t height = sheet.height();
    // A start chip cut by the edge limits every comparison: on a sheet 100 wide with chips of 32,
    // column 3 has 4 pixels across, so only the first 4 of each other chip count.
    const std::int32_t seed_width = std::min(chip, width - col * chip);
    const std::int32_t seed_height = std::min(chip, height - row * chip);
    // Each chip is compared once: in[] says 1 for a chip of the area, 2 for
    // one found unequal; the stack holds the chips whose neighbours are next.
    const auto equal_to_seed = [&](std::int32_t c, std::int32_t r) {
        // Chips are compared with the start chip, not with the neighbour they were reached from.
        // With partial chips the two could differ, as a cut chip may match two chips that are
        // unequal to each other.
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
        // Marked before it is pushed, so a chip enters the stack once however many neighbours lead
        // to it, and the count taken at the pop is exact.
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
    // contains() takes any value but 0 as a member, so the marks for unequal chips must go before
    // the mask is handed out.
    for (std::uint8_t& mark : mask.in)
        if (mark == 2)
            mark = 0;
    return mask;
}

// Corners are sorted first and then cut to the sheet. A rectangle wholly outside ends up with its
// bounds crossed, such as columns 6 to 9 of a sheet with 4 giving left 6 and right 3, and the
// loops do not run.
template <typename Sheet>
ChipMask rectangle_of_chips(const Sheet& sheet, std::int32_t chip, std::int32_t col, std::int32_t row,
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

}  // namespace

ChipMask equal_chip_area(const platform::Bitmap& sheet, std::int32_t chip, std::int32_t col, std::int32_t row)
{
    return area_of_equal_chips(sheet, chip, col, row);
}

ChipMask equal_chip_area(const platform::BitmapSnapshot& sheet, std::int32_t chip, std::int32_t col, std::int32_t row)
{
    // The wrapper is needed only during the call; the mask returned owns its data.
    return area_of_equal_chips(SnapshotSheet{sheet}, chip, col, row);
}

ChipMask chip_rectangle(const platform::Bitmap& sheet, std::int32_t chip, std::int32_t col, std::int32_t row,
                        std::int32_t end_col, std::int32_t end_row)
{
    return rectangle_of_chips(sheet, chip, col, row, end_col, end_row);
}

ChipMask chip_rectangle(const platform::BitmapSnapshot& sheet, std::int32_t chip, std::int32_t col, std::int32_t row,
                        std::int32_t end_col, std::int32_t end_row)
{
    return rectangle_of_chips(SnapshotSheet{sheet}, chip, col, row, end_col, end_row);
}

StampTiles::StampTiles(const Stamp& stamp, std::int32_t chip, std::int32_t origin_col, std::int32_t origin_row,
                       bool composite)
    : chip_(chip), origin_col_(origin_col), origin_row_(origin_row), composite_(composite)
{
    // Leaves columns_ at 0, which put() takes as nothing to write.
    if (chip <= 0 || stamp.plain() || stamp.width() <= 0 || stamp.height() <= 0)
        return;
    columns_ = chips_over(stamp.width(), chip);
    rows_ = chips_over(stamp.height(), chip);
    // The layout is padded to whole chips: a stamp 40 wide with chips of 32 takes 2 columns, 64
    // pixels, the last 24 marked as not present.
    const std::int32_t width = columns_ * chip;
    const std::int32_t height = rows_ * chip;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    present_.assign(pixels_.size(), 0);
    as_is_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 1);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t i = at(x, y, width);
            const bool here = x < stamp.width() && y < stamp.height() && stamp.present(x, y);
            if (here) {
                pixels_[i] = stamp.pixel(x, y);
                present_[i] = 1;
            }
            // One missing pixel is enough to send the whole chip down the slower path in put().
            // Translucent pixels do so only when compositing, since replacing copies their alpha
            // unchanged.
            if (!here || (composite && (pixels_[i] >> 24) != 255))
                as_is_[at(x / chip, y / chip, columns_)] = 0;
        }
    }
}

void StampTiles::put(platform::Bitmap& sheet, std::int32_t col, std::int32_t row) const
{
    if (columns_ == 0)
        return;
    // Chips left of or above the origin wrap round too: with the origin at column 5 and 3 stamp
    // columns, chip 4 takes stamp column 2.
    const std::int32_t tile_col = mod(col - origin_col_, columns_);
    const std::int32_t tile_row = mod(row - origin_row_, rows_);
    const bool as_is = as_is_[at(tile_col, tile_row, columns_)] != 0;
    const std::int32_t w = std::min(chip_, sheet.width() - col * chip_);
    const std::int32_t h = std::min(chip_, sheet.height() - row * chip_);
    if (w <= 0 || h <= 0)
        return;
    const std::int32_t tile_width = columns_ * chip_;
    std::vector<std::uint32_t> row_pixels(as_is ? 0 : static_cast<std::size_t>(w));
    for (std::int32_t y = 0; y < h; ++y) {
        const std::size_t from = at(tile_col * chip_, tile_row * chip_ + y, tile_width);
        const std::int32_t sheet_y = row * chip_ + y;
        if (as_is) {
            sheet.write_pixels(col * chip_, sheet_y, pixels_.data() + from, w);
            continue;
        }
        // The sheet's row is read through a const reference and merged in row_pixels, so the sheet
        // itself changes only in write_pixels below.
        const std::uint32_t* under = static_cast<const platform::Bitmap&>(sheet).row(sheet_y) + col * chip_;
        for (std::int32_t x = 0; x < w; ++x) {
            const std::size_t i = from + static_cast<std::size_t>(x);
            std::uint32_t& out = row_pixels[static_cast<std::size_t>(x)];
            // Starts from the sheet's own pixel, which stays where the stamp has none.
            out = under[x];
            if (present_[i] != 0)
                out = composite_ ? over(pixels_[i], out) : pixels_[i];
        }
        sheet.write_pixels(col * chip_, sheet_y, row_pixels.data(), w);
    }
}

void tile_stamp(platform::Bitmap& sheet, const ChipMask& mask, const StampTiles& tiles)
{
    for (std::int32_t r = 0; r < mask.rows; ++r)
        for (std::int32_t c = 0; c < mask.columns; ++c)
            if (mask.contains(c, r))
                tiles.put(sheet, c, r);
}

// One row of zeros serves for every line of the chip; w is never more than chip, so the row is
// long enough.
void erase_chip(platform::Bitmap& sheet, std::int32_t chip, std::int32_t col, std::int32_t row)
{
    if (chip <= 0)
        return;
    const std::vector<std::uint32_t> clear(static_cast<std::size_t>(chip), 0);
    const std::int32_t w = std::min(chip, sheet.width() - col * chip);
    for (std::int32_t y = 0; y < std::min(chip, sheet.height() - row * chip); ++y)
        sheet.write_pixels(col * chip, row * chip + y, clear.data(), w);
}

}  // namespace editor
