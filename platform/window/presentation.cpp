#include "platform/window/presentation.h"

#include <QPoint>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Rectangles of changed pixels, found row by row from the top: a run that
// spans the same columns as one in the row above extends it downwards, so a
// frame outline becomes its four edges rather than the box it encloses.
class ChangedRects {
public:
    void add(int left, int right, int y)
    {
        for (std::size_t i = 0; i < open_.size(); ++i) {
            QRect& r = open_[i];
            if (r.left() == left && r.right() == right && r.bottom() == y - 1) {
                r.setBottom(y);
                carried_.push_back(r);
                open_[i] = open_.back();
                open_.pop_back();
                return;
            }
        }
        carried_.emplace_back(QPoint(left, y), QPoint(right, y));
    }

    // Rectangles that the row just scanned did not continue are complete.
    void end_row()
    {
        done_.insert(done_.end(), open_.begin(), open_.end());
        open_.swap(carried_);
        carried_.clear();
    }

    std::vector<QRect> finish()
    {
        end_row();
        end_row();
        return std::move(done_);
    }

private:
    std::vector<QRect> open_;
    std::vector<QRect> carried_;
    std::vector<QRect> done_;
};

// Bit i set where pixel i of the n (at most 64) differs: four at a time
// where the processor compares them so.
std::uint64_t differing_pixels(const QRgb* now, const QRgb* was, int n)
{
    static_assert((1 << block_shift) <= 64, "a block's pixels fit one mask");
    std::uint64_t mask = 0;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(was + i));
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b)));
        mask |= static_cast<std::uint64_t>(~same & 0xF) << i;
    }
#endif
    for (; i < n; ++i)
        if (now[i] != was[i])
            mask |= std::uint64_t{1} << i;
    return mask;
}

}  // namespace

Presentation::Presentation(const QImage& image)
    : shown_(image.copy()), blocks_per_row_((image.width() >> block_shift) + 1),
      touched_blocks_(static_cast<std::size_t>(blocks_per_row_) * static_cast<std::size_t>(image.height()), 0)
{
}

void Presentation::touch(int x1, int y1, int x2, int y2)
{
    const int first = x1 >> block_shift;
    const int count = (x2 >> block_shift) - first + 1;
    for (int y = y1; y <= y2; ++y)
        std::memset(row_blocks(y) + first, 1, static_cast<std::size_t>(count));
    touch_rows(y1, y2);
}

void Presentation::touch_rows(int y1, int y2)
{
    if (touched_top_ > touched_bottom_) {
        touched_top_ = y1;
        touched_bottom_ = y2;
    } else {
        touched_top_ = std::min(touched_top_, y1);
        touched_bottom_ = std::max(touched_bottom_, y2);
    }
}

std::vector<QRect> Presentation::take_changes(const QImage& image)
{
    if (touched_top_ > touched_bottom_)
        return {};
    const int width = image.width();
    const std::size_t image_stride = static_cast<std::size_t>(image.bytesPerLine()) / sizeof(QRgb);
    const std::size_t shown_stride = static_cast<std::size_t>(shown_.bytesPerLine()) / sizeof(QRgb);
    const QRgb* now_rows = reinterpret_cast<const QRgb*>(image.constBits());
    QRgb* shown_rows = reinterpret_cast<QRgb*>(shown_.bits());
    const auto block_begin = [](int block) { return block << block_shift; };
    const auto block_end = [width](int block) { return std::min((block + 1) << block_shift, width); };
    ChangedRects changed;
    for (int y = touched_top_; y <= touched_bottom_; ++y) {
        std::uint8_t* flags = touched_blocks_.data() + static_cast<std::size_t>(y) * blocks_per_row_;
        const QRgb* now = now_rows + static_cast<std::size_t>(y) * image_stride;
        QRgb* was = shown_rows + static_cast<std::size_t>(y) * shown_stride;
        const auto differs = [&](int from, int to) {
            return std::memcmp(now + from, was + from, static_cast<std::size_t>(to - from) * sizeof(QRgb)) != 0;
        };
        for (int b = 0; b < blocks_per_row_;) {
            if (flags[b] == 0) {
                ++b;
                continue;
            }
            int e = b;
            while (e + 1 < blocks_per_row_ && flags[e + 1] != 0)
                ++e;
            std::memset(flags + b, 0, static_cast<std::size_t>(e - b + 1));
            // Mostly nothing changed: one comparison for the whole run.
            if (differs(block_begin(b), block_end(e))) {
                // Pieces of changed pixels, found block by block from a
                // mask of the pixels that differ; a longer stretch of
                // unchanged ones (the inside of a frame) splits them.
                constexpr int split_at = 16;
                int first = -1;
                int last = -1;
                const auto piece_done = [&] {
                    std::memcpy(was + first, now + first, static_cast<std::size_t>(last - first + 1) * sizeof(QRgb));
                    changed.add(first, last, y);
                };
                for (int c = b; c <= e; ++c) {
                    const int begin = block_begin(c);
                    for (std::uint64_t mask = differing_pixels(now + begin, was + begin, block_end(c) - begin);
                         mask != 0; mask &= mask - 1) {
                        const int x = begin + std::countr_zero(mask);
                        if (first >= 0 && x - last > split_at) {
                            piece_done();
                            first = -1;
                        }
                        if (first < 0)
                            first = x;
                        last = x;
                    }
                }
                if (first >= 0)
                    piece_done();
            }
            b = e + 1;
        }
        changed.end_row();
    }
    touched_top_ = 0;
    touched_bottom_ = -1;
    std::vector<QRect> rects = changed.finish();
    constexpr std::size_t most_rects = 64;
    if (rects.size() > most_rects) {
        QRect all;
        for (const QRect& r : rects)
            all |= r;
        return {all};
    }
    return rects;
}

}  // namespace platform
