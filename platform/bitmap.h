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

    bool holds_image() const { return holds_; }

    // A white image of the given size.
    void create_blank(int width, int height);
    // Any bitmap file (our own decoder) or other image format the toolkit
    // reads (PNG first). A file that cannot be read is a runtime error and
    // leaves the object empty.
    void load(const std::string& path);
    void release();
    // Exchanges the images of the two objects (either may be empty) without
    // copying pixels; both count as changed.
    void swap_image(Bitmap& other);

    int width() const;
    int height() const;

    void clear_white();

    // Copies the w x h rectangle at (sx, sy) of source to (dx, dy) here, pixel
    // for pixel. Whatever lies outside either image is neither read nor written.
    void copy_rect(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy);

    // Writes an uncompressed 24-bit bitmap file, atomically: on failure the
    // old file is left as it was and a WriteError tells why.
    void save(const std::string& path) const;

    // 0xFFRRGGBB pixels, rows top first.
    std::uint32_t pixel(int x, int y) const;
    void set_pixel(int x, int y, std::uint32_t rgb);
    const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    // Writable pixels: the content counts as changed.
    std::uint32_t* row(int y)
    {
        changed();
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }

    // A number that changes whenever the content may have changed, and that no
    // other content of any bitmap object has had, so that a copy of unchanged
    // pixels can be recognised.
    std::uint64_t generation() const { return generation_; }

private:
    void require_image() const;
    void require_empty() const;
    void changed();

    bool holds_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::uint64_t generation_ = 0;
};

}  // namespace platform
