#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A bitmap object: empty, or holding exactly one image. Creating or loading an
// image into an object that still holds one is a runtime error, as is asking
// an empty object for its size or pixels.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // The largest image an object takes, made or loaded: this long a side,
    // and this many pixels in all.
    static constexpr int max_side = 65535;
    static constexpr std::int64_t max_pixels = std::int64_t{16384} * 16384;
    static bool size_allowed(std::int64_t width, std::int64_t height);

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

    // 0xAARRGGBB pixels, rows top first; alpha 255 is opaque.
    std::uint32_t pixel(int x, int y) const;
    // Sets an opaque pixel: the alpha byte of rgb is ignored.
    void set_pixel(int x, int y, std::uint32_t rgb);
    const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    // Writable pixels: the content counts as changed, and may be transparent.
    std::uint32_t* row(int y)
    {
        changed();
        known_opaque_ = false;
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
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

private:
    void load_file(const std::string& path);
    void require_image() const;
    void require_empty() const;
    void changed();

    bool holds_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::uint64_t generation_ = 0;
    mutable bool known_opaque_ = true;
};

}  // namespace platform
