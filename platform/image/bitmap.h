#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The pixels of a bitmap as they were when it was taken, unchanged however the
// bitmap changes later (it shares them until the bitmap writes, which then
// copies first): a save reads them in another thread while editing goes on.
struct BitmapSnapshot {
    std::shared_ptr<const void> owner;
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool transparent = false;
};

// The pixels of a bitmap as they were when it was taken, for one reader in
// another thread that goes through them once, top to bottom. It shares the
// bitmap's memory without ever making the bitmap copy the whole image: before
// the bitmap writes into a band of rows the reader has not passed yet, it puts
// that band's pixels aside here, and a band is freed once read. Painting while
// a reader is busy costs a copy of the bands painted on, not of the sheet.
class BandSnapshot {
public:
    // The rows of a band; bands start at row 0.
    static constexpr int band_rows = 32;

    BandSnapshot() = default;
    BandSnapshot(BandSnapshot&&) noexcept = default;
    BandSnapshot& operator=(BandSnapshot&&) noexcept = default;

    bool empty() const { return !shared_; }
    int width() const;
    int height() const;
    // Copies the next bytes of the pixels (0xAARRGGBB values, rows without
    // padding, top first) into out; how many, 0 at the end.
    std::size_t read(std::span<char> out);

private:
    friend class Bitmap;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Whether the size an image file's first bytes claim (a bitmap file's
// header, or one that claimed_image_size reads) is within what any load
// takes (image_size_allowed); true when they claim none.
bool size_claim_loadable(std::span<const std::uint8_t> first);
// How many pixels the image file (a tileset: its image) claims in its first
// bytes, or nothing when they claim no size or it cannot be read: whether
// loading it is long work, told before it is read.
std::optional<std::int64_t> claimed_pixels(const std::string& path);

// Writes the snapshot as Bitmap::save does; rows_done, when given, counts the
// rows encoded so far (read it from any thread).
void save_snapshot(const BitmapSnapshot& snapshot, const std::string& path, std::atomic<int>* rows_done = nullptr);

// A bitmap object: empty, or holding exactly one image. Creating or loading an
// image into an object that still holds one is a runtime error, as is asking
// an empty object for its size or pixels.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // The largest image an object takes, made or loaded, is that of
    // image_size_allowed (pixel_rect.h).

    bool holds_image() const { return holds_; }

    // A white (opaque) image of the given size.
    void create_blank(int width, int height);
    // An image of the given size with every pixel 0xAARRGGBB.
    void create_filled(int width, int height, std::uint32_t argb);
    // Any bitmap file (our own decoder) or other image format the toolkit
    // reads (PNG first), with its alpha where it has one. A file that cannot be
    // read, is too large, changes under the reader or needs more memory than
    // can be had is a runtime error and leaves the object empty.
    void load(const std::string& path);
    // Takes over width x height pixels (0xAARRGGBB, rows top first) without
    // copying them; a size out of range or a count that does not match is a
    // runtime error.
    void adopt_pixels(int width, int height, std::vector<std::uint32_t>&& pixels);
    // The same, told whether every pixel is known to be opaque (false: some
    // may not be), so that the pixels need not be looked at.
    void adopt_pixels(int width, int height, std::vector<std::uint32_t>&& pixels, bool opaque);
    void release();
    // Exchanges the images of the two objects (either may be empty) without
    // copying pixels; both count as changed.
    void swap_image(Bitmap& other);

    int width() const;
    int height() const;

    void clear_white();

    // Copies the w x h rectangle at (sx, sy) of source to (dx, dy) here, pixel
    // for pixel, alpha included: the pixels are replaced, not blended.
    // Whatever lies outside either image is neither read nor written.
    void copy_rect(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy);
    // Replaces the count pixels of row y from column x with these, alpha
    // included; what lies outside the image is dropped. Like copy_rect, a
    // write that changes no pixel leaves the content unchanged.
    void write_pixels(int x, int y, const std::uint32_t* pixels, int count);
    // Exchanges the width x height rectangle at (x, y), which must lie inside
    // the image, with the pixels held in buffer (rows of width, no padding).
    void swap_rect(int x, int y, int width, int height, std::uint32_t* buffer);

    // Writes the image atomically: on failure the old file is left as it was
    // and a WriteError tells why. A name ending in ".png" (any case) gets a PNG
    // file, with an alpha channel when some pixel is not opaque; any other
    // name an uncompressed bitmap file: 24-bit when every pixel is opaque,
    // else 32-bit with an alpha mask.
    void save(const std::string& path) const;
    BitmapSnapshot snapshot() const;
    // A snapshot that does not look for transparent pixels: its transparent
    // then says only that some pixel may be, and costs nothing to take.
    BitmapSnapshot share_pixels() const;
    BandSnapshot band_snapshot() const;

    // 0xAARRGGBB pixels, rows top first; alpha 255 is opaque.
    std::uint32_t pixel(int x, int y) const;
    // Sets an opaque pixel: the alpha byte of rgb is ignored.
    void set_pixel(int x, int y, std::uint32_t rgb);
    const std::uint32_t* row(int y) const { return pixels_ + static_cast<std::size_t>(y) * width_; }
    // Writable pixels: the content counts as changed, and may be transparent.
    std::uint32_t* row(int y)
    {
        make_writable(0, height_);
        changed();
        known_opaque_ = false;
        return pixels_ + static_cast<std::size_t>(y) * width_;
    }

    // True when every pixel is known to be opaque, kept as the pixels change,
    // so drawing can skip blending at no cost. False says only that some
    // pixel may be transparent.
    bool known_opaque() const { return known_opaque_; }
    // Whether some pixel has an alpha below 255, looked at when not known.
    bool has_transparent_pixel() const;

    // A number that changes whenever the content may have changed, and that no
    // other content of any bitmap object has had, so that a copy of unchanged
    // pixels can be recognised.
    std::uint64_t generation() const { return generation_; }
    // Where the pixels may differ from those the bitmap held at generation g,
    // corners included: nothing (x2 < x1) when g is now, the rectangle that
    // the changes since touched when they are known, else nothing known
    // (anything may have changed). Changes made after the last such question
    // are kept as one rectangle around them all.
    struct ChangedArea {
        int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    };
    std::optional<ChangedArea> changed_since(std::uint64_t g) const;

private:
    void load_file(const std::string& path);
    void require_image() const;
    void require_empty() const;
    void changed();
    void changed(int x1, int y1, int x2, int y2);
    // Before any write into rows [first_row, end_row): pixels that a snapshot
    // still shares are copied first (only the bands concerned, for a band
    // snapshot).
    void make_writable(int first_row, int end_row)
    {
        if (!band_readers_.empty())
            keep_bands(first_row, end_row);
        else if (owner_.use_count() > 1)
            copy_shared_pixels();
        else
            std::atomic_thread_fence(std::memory_order_acquire);  // the last reader's release
    }
    void keep_bands(int first_row, int end_row);
    void copy_shared_pixels();
    void adopt(std::vector<std::uint32_t> pixels);
    std::size_t pixel_count() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

    bool holds_ = false;
    int width_ = 0;
    int height_ = 0;
    // The pixels, rows of width_ without padding, and what keeps them: our own
    // memory or the toolkit's image they were decoded into.
    std::shared_ptr<void> owner_;
    std::uint32_t* pixels_ = nullptr;
    std::uint64_t generation_ = 0;
    // The changes since generation changes_from_ (0: not known) lie in changes_;
    // generation_asked_ says that changed_since was asked since the last change.
    std::uint64_t changes_from_ = 0;
    ChangedArea changes_;
    mutable bool generation_asked_ = false;
    mutable bool known_opaque_ = true;
    // The band snapshots taken and maybe still being read.
    mutable std::vector<std::weak_ptr<BandSnapshot::Shared>> band_readers_;
};

}  // namespace platform
