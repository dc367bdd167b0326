/*
 * Matches a copy against stored records by source, rectangle, place and scale, and tracks what was
 * drawn over each destination since. A record starts with only_frames set: frames wholly inside it
 * are merely listed, and drawn stays all zero. The first other drawing on it goes through
 * lose_frames, which turns the list into block marks; later frames are marked directly. remember
 * and restored return a record to the starting state. Records sit in a vector, so a pointer from
 * find or find_earlier must not be used after the next remember.
 */
#include "platform/window/copy_cache.h"

#include <algorithm>
#include <cstring>

#include "platform/image/bitmap.h"
#include "platform/window/presentation.h"

namespace platform {

CopyRecord* CopyCache::find(const Bitmap& source, int src_x, int src_y, int width, int height, int dst_x, int dst_y,
                            CopyScale scale)
{
    const auto same = std::find_if(copies_.begin(), copies_.end(), [&](const CopyRecord& c) {
        return c.source == &source && c.generation == source.generation() && c.src_x == src_x && c.src_y == src_y &&
               c.width == width && c.height == height && c.dst_x == dst_x && c.dst_y == dst_y && c.scale == scale;
    });
    return same == copies_.end() ? nullptr : &*same;
}

CopyRecord* CopyCache::find_earlier(const Bitmap& source, int src_x, int src_y, int width, int height, int dst_x,
                                    int dst_y, CopyScale scale)
{
    // The generation is left out of the comparison, so a copy that is still current matches too.
    const auto earlier = std::find_if(copies_.begin(), copies_.end(), [&](const CopyRecord& c) {
        return c.source == &source && c.src_x == src_x && c.src_y == src_y && c.width == width && c.height == height &&
               c.dst_x == dst_x && c.dst_y == dst_y && c.scale == scale;
    });
    return earlier == copies_.end() ? nullptr : &*earlier;
}

void CopyCache::mark_stale(CopyRecord& copy, const QRect& area)
{
    const QRect hit = copy.area.intersected(area);
    if (hit.isEmpty())
        return;
    // Inverting the listed frames again no longer restores the copy once other pixels are wrong,
    // so their blocks are marked as well.
    lose_frames(copy);
    mark_blocks(copy, hit);
}

void CopyCache::remember(const Bitmap& source, int src_x, int src_y, int width, int height, int dst_x, int dst_y,
                         const QRect& area, CopyScale scale)
{
    // A record reused for the same area keeps its place in the vector, so eviction goes by first
    // insertion, not by last refresh.
    auto slot = std::find_if(copies_.begin(), copies_.end(), [&](const CopyRecord& c) { return c.area == area; });
    if (slot == copies_.end()) {
        if (copies_.size() >= max_records)
            copies_.erase(copies_.begin());
        slot = copies_.insert(copies_.end(), CopyRecord{});
    }
    slot->source = &source;
    slot->generation = source.generation();
    source.changed_since(slot->generation);  // what changes from here on is told apart
    slot->src_x = src_x;
    slot->src_y = src_y;
    slot->width = width;
    slot->height = height;
    slot->dst_x = dst_x;
    slot->dst_y = dst_y;
    slot->scale = scale;
    slot->area = area;
    // Blocks are counted from client x 0, not from the area's left edge, and right() is inclusive.
    // With a block_shift of 3, an area from x 5 to 20 would get first_block 0 and 3 blocks.
    slot->first_block = area.left() >> block_shift;
    slot->blocks = (area.right() >> block_shift) - slot->first_block + 1;
    slot->drawn.assign(static_cast<std::size_t>(slot->blocks) * static_cast<std::size_t>(area.height()), 0);
    slot->any_drawn = false;
    slot->frames.clear();
    slot->only_frames = true;
}

void CopyCache::mark_blocks(CopyRecord& copy, const QRect& hit)
{
    // hit must be non-empty and inside copy.area, or the memset would run outside drawn; the
    // callers intersect first. With a shift of 3 and an area starting at x 5, a hit from x 9 to 12
    // gives from 1 and n 1.
    const int from = (hit.left() >> block_shift) - copy.first_block;
    const int n = (hit.right() >> block_shift) - copy.first_block - from + 1;
    copy.any_drawn = true;
    for (int y = hit.top(); y <= hit.bottom(); ++y)
        std::memset(copy.drawn.data() + static_cast<std::size_t>(y - copy.area.top()) * copy.blocks + from, 1,
                    static_cast<std::size_t>(n));
}

void CopyCache::mark(int x1, int y1, int x2, int y2)
{
    for (CopyRecord& copy : copies_) {
        const QRect hit = copy.area.intersected(QRect(QPoint(x1, y1), QPoint(x2, y2)));
        if (hit.isEmpty())
            continue;
        lose_frames(copy);
        mark_blocks(copy, hit);
    }
}

void CopyCache::mark_frame(const XorFrame& frame, const CopyRecord* except)
{
    for (CopyRecord& copy : copies_)
        if (&copy != except)
            mark_frame_on(copy, frame);
}

void CopyCache::mark_frame_on(CopyRecord& copy, const XorFrame& frame)
{
    const QRect box(QPoint(frame.left, frame.top), QPoint(frame.right, frame.bottom));
    if (!copy.area.intersects(box))
        return;
    // With max_frames at 16, a 17th frame turns the listed ones into block marks and is marked
    // itself. A frame that crosses the area's border does the same.
    if (copy.only_frames && copy.area.contains(box) && copy.frames.size() < max_frames) {
        copy.frames.push_back(frame);
        return;
    }
    lose_frames(copy);
    mark_edges(copy, frame);
}

void CopyCache::mark_edges(CopyRecord& copy, const XorFrame& frame)
{
    const QRect box(QPoint(frame.left, frame.top), QPoint(frame.right, frame.bottom));
    // The four edges, not the box: its inside is untouched.
    for (const QRect edge : {QRect(box.topLeft(), box.topRight()), QRect(box.bottomLeft(), box.bottomRight()),
                             QRect(box.topLeft(), box.bottomLeft()), QRect(box.topRight(), box.bottomRight())}) {
        const QRect hit = copy.area.intersected(edge);
        if (!hit.isEmpty())
            mark_blocks(copy, hit);
    }
}

void CopyCache::lose_frames(CopyRecord& copy)
{
    if (!copy.only_frames)
        return;
    // Clearing the flag retires the list, whose entries stay until restored or remember, and keeps
    // them from being marked twice.
    copy.only_frames = false;
    for (const XorFrame& frame : copy.frames)
        mark_edges(copy, frame);
}

void CopyCache::restored(CopyRecord& copy)
{
    if (copy.any_drawn)
        std::fill(copy.drawn.begin(), copy.drawn.end(), std::uint8_t{0});
    copy.any_drawn = false;
    copy.frames.clear();
    copy.only_frames = true;
}

}  // namespace platform
