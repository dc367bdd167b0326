#pragma once
// The last copies of bitmaps into the window image, and which of their blocks
// other drawing has covered since: copying the same unchanged pixels to the
// same place again only needs to put those back (the edit view is copied in
// every pass, and the hover frame covers a few of its blocks). Inverted frames
// are remembered as such: when nothing else covered a copy, inverting them
// again puts its pixels back, and a frame drawn where it was needs nothing.
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class Bitmap;

// An inverted outline, corners included.
struct XorFrame {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const XorFrame&) const = default;
};

// How a copy shows its source: each source pixel as times / parts client
// pixels a side, and a line every grid pixels (none at 0) from its origin.
struct CopyScale {
    int times = 1;
    int parts = 1;
    int grid = 0;
    bool operator==(const CopyScale&) const = default;
};

struct CopyRecord {
    const Bitmap* source = nullptr;
    std::uint64_t generation = 0;
    int src_x = 0, src_y = 0, width = 0, height = 0, dst_x = 0, dst_y = 0;
    CopyScale scale;
    QRect area;                       // clipped destination
    int first_block = 0, blocks = 0;  // the blocks the area spans in a row
    std::vector<std::uint8_t> drawn;  // per row of the area, per block
    bool any_drawn = false;           // some block of drawn is set
    // The frames inverted inside the area since its pixels were put there;
    // only_frames stays true while nothing else has drawn on it. Their blocks
    // are marked in drawn only once something else draws (until then,
    // inverting them again is what puts the copy back): a resting pass draws
    // the hover frame over the edit view and copies the view again, and
    // marking its edges row by row, then clearing them, was most of its work.
    std::vector<XorFrame> frames;
    bool only_frames = true;
};

class CopyCache {
public:
    // The earlier copy of the same pixels of the bitmap, unchanged since, to
    // the same place; null if there is none.
    CopyRecord* find(const Bitmap& source, int src_x, int src_y, int width, int height, int dst_x, int dst_y,
                     CopyScale scale = {});
    // The earlier copy of the bitmap's pixels to the same place, made before
    // they changed; null if there is none.
    CopyRecord* find_earlier(const Bitmap& source, int src_x, int src_y, int width, int height, int dst_x, int dst_y,
                             CopyScale scale);
    // Notes that the pixels of the rectangle no longer show the copy's source.
    static void mark_stale(CopyRecord& copy, const QRect& area);
    // Remembers a copy just made to the clipped area, in place of an earlier
    // one to the same area (or the oldest); nothing of it is drawn over yet.
    void remember(const Bitmap& source, int src_x, int src_y, int width, int height, int dst_x, int dst_y,
                  const QRect& area, CopyScale scale = {});
    // Notes that the pixels of the rectangle were drawn over.
    void mark(int x1, int y1, int x2, int y2);
    // Notes an inverted frame on every copy, or on all but one.
    void mark_frame(const XorFrame& frame, const CopyRecord* except = nullptr);
    static void mark_frame_on(CopyRecord& copy, const XorFrame& frame);
    // The copy's pixels are all in place again.
    static void restored(CopyRecord& copy);

private:
    static void mark_blocks(CopyRecord& copy, const QRect& hit);
    static void mark_edges(CopyRecord& copy, const XorFrame& frame);
    // Something other than the frames drew on the copy: their blocks count
    // as drawn over from now on.
    static void lose_frames(CopyRecord& copy);

    static constexpr std::size_t max_records = 4;
    // More frames than this on one copy are put back block by block.
    static constexpr std::size_t max_frames = 16;
    std::vector<CopyRecord> copies_;
};

}  // namespace platform
