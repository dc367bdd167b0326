#pragma once
// How the images of a folder are laid out as one material sheet: each at
// whole cells of a grid (a cell is a chip), in the order given, an image
// larger than a chip taking as many cells as it covers, with as many columns
// as keep the sheet near square.
#include <cstdint>
#include <vector>

namespace editor {

struct CellSize {
    std::int32_t across = 1;  // cells, at least 1
    std::int32_t down = 1;
};

struct PackedPlace {
    std::int32_t col = 0;
    std::int32_t row = 0;
    bool operator==(const PackedPlace&) const = default;
};

struct PackLayout {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<PackedPlace> places;  // one per size, in order
};

// The cells an image of width x height pixels covers.
CellSize cells_covered(std::int32_t width, std::int32_t height, std::int32_t chip);

// Each image goes to the first place, row by row, where its cells are all
// free, at or after the place of the image before it, so that the sheet
// reads in the order given; what is left over stays empty. The columns are
// the fewest, from the square root of the cells needed up, with which the
// rows come to no more than the columns.
PackLayout pack_cells(const std::vector<CellSize>& sizes);

}  // namespace editor
