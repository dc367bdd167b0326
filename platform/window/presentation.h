#pragma once
// Which parts of the window image changed since the window last showed it.
// Drawing marks the 64-pixel blocks of each row it touched; presenting
// compares only those, so drawing that puts back the pixels already shown
// (the edit view copied again, a frame drawn where it was) repaints nothing.
#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace platform {

// Blocks are 1 << block_shift pixels of a row.
inline constexpr int block_shift = 6;

class Presentation {
public:
    // The image as shown: the first expose paints the whole window from it.
    explicit Presentation(const QImage& image);

    // Marks the blocks of a rectangle inside the image as touched.
    void touch(int x1, int y1, int x2, int y2);
    // For marking single blocks: the marks of row y, and the rows marked.
    std::uint8_t* row_blocks(int y) { return touched_blocks_.data() + static_cast<std::size_t>(y) * blocks_per_row_; }
    void touch_rows(int y1, int y2);

    // The rectangles where the image differs from what was shown, in the
    // touched blocks; takes those pixels as shown and clears the marks.
    // Many small pieces come back as the one rectangle around them: they
    // would cost the toolkit more than one larger repaint.
    std::vector<QRect> take_changes(const QImage& image);

private:
    QImage shown_;
    int blocks_per_row_ = 0;
    std::vector<std::uint8_t> touched_blocks_;
    int touched_top_ = 0;
    int touched_bottom_ = -1;
};

}  // namespace platform
