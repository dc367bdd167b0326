#pragma once
// The last copies of bitmaps into the window image, and which of their blocks
// other drawing has covered since: copying the same unchanged pixels to the
// same place again only needs to put those back (the edit view is copied in
// every pass, and the hover frame covers a few of its blocks).
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class Bitmap;

struct CopyRecord {
    const Bitmap* source = nullptr;
    std::uint64_t generation = 0;
    int src_x = 0, src_y = 0, width = 0, height = 0, dst_x = 0, dst_y = 0;
    QRect area;                       // clipped destination
    int first_block = 0, blocks = 0;  // the blocks the area spans in a row
    std::vector<std::uint8_t> drawn;  // per row of the area, per block
};

class CopyCache {
public:
    // The earlier copy of the same pixels of the bitmap, unchanged since, to
    // the same place; null if there is none.
    CopyRecord* find(const Bitmap& source, int src_x, int src_y, int width, int height, int dst_x, int dst_y);
    // Remembers a copy just made to the clipped area, in place of an earlier
    // one to the same area (or the oldest); nothing of it is drawn over yet.
    void remember(const Bitmap& source, int src_x, int src_y, int width, int height, int dst_x, int dst_y,
                  const QRect& area);
    // Notes that the pixels of the rectangle were drawn over.
    void mark(int x1, int y1, int x2, int y2);

private:
    static constexpr std::size_t max_records = 4;
    std::vector<CopyRecord> copies_;
};

}  // namespace platform
