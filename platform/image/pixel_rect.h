#pragma once
// Rectangles of pixels in the 32-bit images the program keeps as rows without
// padding (row y of an image w pixels wide starts at pixels + y * w): the
// rectangle, its clipping to an image, a rectangle with pixels of its own, and
// the row copies between the two. Plain C++, shared by the bitmap objects, the
// edit history and the recovery copy's writer and reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

// The largest image any part of the program holds, checked before anything
// is allocated.
inline constexpr std::int64_t max_image_pixels = std::int64_t{16384} * 16384;
inline constexpr int max_image_side = 65535;

inline bool image_size_allowed(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= max_image_side && height <= max_image_side &&
           width * height <= max_image_pixels;
}

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    std::size_t pixel_count() const
    {
        return empty() ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    bool operator==(const PixelRect&) const = default;
};

// The part of the rectangle inside an image of the given size; empty (all
// zero) when there is none.
inline PixelRect clip(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, int image_width,
                      int image_height)
{
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + width, image_width);
    const std::int64_t y1 = std::min<std::int64_t>(y + height, image_height);
    if (x0 >= x1 || y0 >= y1)
        return {};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

inline PixelRect clip(const PixelRect& r, int image_width, int image_height)
{
    return clip(r.x, r.y, r.width, r.height, image_width, image_height);
}

// Whether the rectangle, not empty, lies wholly inside an image of that size.
inline bool inside(const PixelRect& r, std::int64_t image_width, std::int64_t image_height)
{
    return !r.empty() && r.x >= 0 && r.y >= 0 && std::int64_t{r.x} + r.width <= image_width &&
           std::int64_t{r.y} + r.height <= image_height;
}

// A rectangle of an image and pixels for it, rows top first.
struct Patch {
    PixelRect area;
    std::vector<std::uint32_t> pixels;
};

// Row copies between an image and the rows of a rectangle, which must lie
// inside the image: out of it, into it, and whether the two are the same.
inline void copy_rows_out(const std::uint32_t* image, int image_width, const PixelRect& area, std::uint32_t* rows)
{
    for (int r = 0; r < area.height; ++r)
        std::memcpy(rows + static_cast<std::size_t>(r) * area.width,
                    image + static_cast<std::size_t>(area.y + r) * image_width + area.x,
                    static_cast<std::size_t>(area.width) * sizeof(std::uint32_t));
}

inline void copy_rows_in(const std::uint32_t* rows, const PixelRect& area, std::uint32_t* image, int image_width)
{
    for (int r = 0; r < area.height; ++r)
        std::memcpy(image + static_cast<std::size_t>(area.y + r) * image_width + area.x,
                    rows + static_cast<std::size_t>(r) * area.width,
                    static_cast<std::size_t>(area.width) * sizeof(std::uint32_t));
}

inline bool same_rows(const std::uint32_t* image, int image_width, const PixelRect& area, const std::uint32_t* rows)
{
    for (int r = 0; r < area.height; ++r)
        if (std::memcmp(rows + static_cast<std::size_t>(r) * area.width,
                        image + static_cast<std::size_t>(area.y + r) * image_width + area.x,
                        static_cast<std::size_t>(area.width) * sizeof(std::uint32_t)) != 0)
            return false;
    return true;
}

// The pixels of the part of wanted inside the image, as a patch (empty when
// none of it is); buffer lends its memory.
inline Patch patch_of(const std::uint32_t* image, int image_width, int image_height, const PixelRect& wanted,
                      std::vector<std::uint32_t> buffer = {})
{
    Patch patch{clip(wanted, image_width, image_height), std::move(buffer)};
    patch.pixels.resize(patch.area.pixel_count());
    copy_rows_out(image, image_width, patch.area, patch.pixels.data());
    return patch;
}

}  // namespace platform
