// The sharing of a bitmap's pixels: snapshots for a save and for the
// recovery copy's reader, and the copy a write makes first while one is held.
#include "platform/image/bitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/image/bmp_rows.h"

namespace platform {

void Bitmap::adopt(std::vector<std::uint32_t> pixels)
{
    auto owned = std::make_shared<std::vector<std::uint32_t>>(std::move(pixels));
    pixels_ = owned->data();
    owner_ = std::move(owned);
}

void Bitmap::copy_shared_pixels()
{
    std::vector<std::uint32_t> copy;
    bmp::reserve_huge(copy, pixel_count());
    copy.assign(pixels_, pixels_ + pixel_count());
    adopt(std::move(copy));
}

// What a band snapshot and the bitmap share: the pixels as they are in the
// bitmap's memory, the bands put aside before the bitmap wrote into them,
// and how far the reader has come. The reader copies out of the bitmap's
// memory only under the lock, and only bands the bitmap has not written to
// since the snapshot (it puts a band aside, under the lock, before its first
// write there).
struct BandSnapshot::Shared {
    std::shared_ptr<const void> owner;
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t band_bytes = 0;
    std::size_t total_bytes = 0;

    std::mutex mutex;
    std::size_t read_bytes = 0;
    std::vector<std::vector<std::uint32_t>> kept;  // by band; empty while not put aside

    // Before the bitmap writes into rows [first_row, end_row).
    void keep(int first_row, int end_row)
    {
        std::lock_guard lock(mutex);
        const std::size_t unread_band = read_bytes / band_bytes;
        const std::size_t last_band = static_cast<std::size_t>(end_row - 1) / band_rows;
        for (std::size_t band = std::max(unread_band, static_cast<std::size_t>(first_row) / band_rows);
             band <= last_band && band < kept.size(); ++band) {
            if (!kept[band].empty())
                continue;
            const std::size_t first = band * band_rows * static_cast<std::size_t>(width);
            const std::size_t end = std::min(first + band_rows * static_cast<std::size_t>(width),
                                             static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            kept[band].assign(pixels + first, pixels + end);
        }
    }
};

int BandSnapshot::width() const { return shared_ ? shared_->width : 0; }
int BandSnapshot::height() const { return shared_ ? shared_->height : 0; }

std::size_t BandSnapshot::read(std::span<char> out)
{
    if (!shared_)
        return 0;
    Shared& s = *shared_;
    std::size_t done = 0;
    // A band at a time, so the bitmap never waits on the lock for longer
    // than one band's copy.
    while (done < out.size()) {
        std::lock_guard lock(s.mutex);
        if (s.read_bytes >= s.total_bytes)
            break;
        const std::size_t band = s.read_bytes / s.band_bytes;
        const std::size_t band_start = band * s.band_bytes;
        const std::size_t band_end = std::min(band_start + s.band_bytes, s.total_bytes);
        const std::size_t n = std::min(out.size() - done, band_end - s.read_bytes);
        const char* from = s.kept[band].empty()
                               ? reinterpret_cast<const char*>(s.pixels) + s.read_bytes
                               : reinterpret_cast<const char*>(s.kept[band].data()) + (s.read_bytes - band_start);
        std::memcpy(out.data() + done, from, n);
        done += n;
        s.read_bytes += n;
        if (s.read_bytes == band_end)
            std::vector<std::uint32_t>().swap(s.kept[band]);
    }
    return done;
}

BandSnapshot Bitmap::band_snapshot() const
{
    require_image();
    auto shared = std::make_shared<BandSnapshot::Shared>();
    shared->owner = owner_;
    shared->pixels = pixels_;
    shared->width = width_;
    shared->height = height_;
    shared->band_bytes = static_cast<std::size_t>(BandSnapshot::band_rows) * width_ * sizeof(std::uint32_t);
    shared->total_bytes = pixel_count() * sizeof(std::uint32_t);
    shared->kept.resize((static_cast<std::size_t>(height_) + BandSnapshot::band_rows - 1) / BandSnapshot::band_rows);
    std::erase_if(band_readers_, [](const auto& reader) { return reader.expired(); });
    band_readers_.push_back(shared);
    BandSnapshot snapshot;
    snapshot.shared_ = std::move(shared);
    return snapshot;
}

void Bitmap::keep_bands(int first_row, int end_row)
{
    // The band snapshots still reading this memory, held while they are
    // looked at so that each one's share of the memory stays counted.
    std::vector<std::shared_ptr<BandSnapshot::Shared>> readers;
    std::erase_if(band_readers_, [&](const auto& reader) {
        auto live = reader.lock();
        if (!live)
            return true;
        if (live->pixels == pixels_)
            readers.push_back(std::move(live));
        return false;
    });
    // Shared with something else as well (a save's snapshot, the history):
    // a copy of its own, which leaves the band snapshots the old memory.
    if (owner_.use_count() > 1 + static_cast<long>(readers.size())) {
        copy_shared_pixels();
        return;
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (first_row >= end_row)
        return;
    for (const auto& reader : readers)
        reader->keep(first_row, end_row);
}

BitmapSnapshot Bitmap::snapshot() const
{
    require_image();
    return {owner_, pixels_, width_, height_, has_transparent_pixel()};
}

BitmapSnapshot Bitmap::share_pixels() const
{
    require_image();
    return {owner_, pixels_, width_, height_, !known_opaque_};
}

}  // namespace platform
