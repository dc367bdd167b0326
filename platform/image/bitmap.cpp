#include "platform/image/bitmap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <utility>

#include "platform/files/file_io.h"
#include "platform/files/file_replace.h"
#include "platform/image/bmp_decoder.h"
#include "platform/image/bmp_rows.h"
#include "platform/image/image_claims.h"
#include "platform/image/pixel_rect.h"
#include "platform/image/sheet_formats.h"
#include "platform/image/tileset.h"
#include "platform/image/toolkit_reader.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

constexpr std::uint32_t white = 0xFFFFFFFFu;

bool all_opaque(const std::uint32_t* pixels, std::size_t count)
{
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i)
        all &= pixels[i];
    return (all >> 24) == 0xFF;
}

// The size that an image file's first bytes claim: a bitmap file's header,
// or one that claimed_image_size reads.
std::optional<ClaimedSize> size_claimed(std::span<const std::uint8_t> first)
{
    if (!bmp::looks_like_bmp(first))
        return claimed_image_size(first);
    if (first.size() < 26)
        return std::nullopt;
    auto le = [&first](std::size_t at, int size) {
        std::int64_t v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | first[at + static_cast<std::size_t>(i)];
        return v;
    };
    const auto side = [](std::int64_t v) { return v < 0 ? -v : v; };
    if (le(14, 4) == 12)
        return ClaimedSize{le(18, 2), le(20, 2)};
    return ClaimedSize{side(static_cast<std::int32_t>(le(18, 4))), side(static_cast<std::int32_t>(le(22, 4)))};
}

// For a file whose size reads as 0 (a pseudo file): the most bytes an image
// that begins with these bytes can take and still be loaded. The first bytes
// of a bitmap file or of a header that gives a size tell; anything else gets
// no more than what was read to see that.
std::size_t unsized_image_bound(std::span<const std::uint8_t> first)
{
    constexpr std::size_t headers = std::size_t{64} << 10;
    const std::optional<ClaimedSize> claim = size_claimed(first);
    if (!claim)
        return first.size();
    if (!image_size_allowed(claim->width, claim->height))
        return headers;
    const std::size_t bytes_per_pixel = bmp::looks_like_bmp(first) ? 4 : 8;
    return headers + static_cast<std::size_t>(claim->width * claim->height) * bytes_per_pixel;
}

// Float arguments hold whole numbers; anything beyond the reach of an image
// is clamped so that the clipping arithmetic cannot overflow.
std::int64_t whole(float v)
{
    constexpr double reach = 1e12;
    if (std::isnan(v))
        return 0;
    return static_cast<std::int64_t>(std::clamp(static_cast<double>(v), -reach, reach));
}

}  // namespace

bool size_claim_loadable(std::span<const std::uint8_t> first)
{
    const std::optional<ClaimedSize> claim = size_claimed(first);
    return !claim || image_size_allowed(claim->width, claim->height);
}

std::optional<std::int64_t> claimed_pixels(const std::string& path)
{
    try {
        const std::string image = names_tileset(path) ? tileset_image(path) : path;
        // Only a plain file is opened here: a pipe would wait for a writer.
        std::error_code error;
        if (!std::filesystem::is_regular_file(image, error))
            return std::nullopt;
        std::ifstream file(image, std::ios::binary);
        std::array<std::uint8_t, 4096> first{};
        file.read(reinterpret_cast<char*>(first.data()), first.size());
        const std::optional<ClaimedSize> claim =
            size_claimed(std::span<const std::uint8_t>(first.data(), static_cast<std::size_t>(file.gcount())));
        if (!claim)
            return std::nullopt;
        // Clamped, so that a header's wild numbers cannot overflow.
        constexpr std::int64_t reach = std::int64_t{1} << 24;
        return std::clamp<std::int64_t>(claim->width, 0, reach) * std::clamp<std::int64_t>(claim->height, 0, reach);
    } catch (const std::exception&) {
        // A tileset that cannot be read: the load itself says so.
        return std::nullopt;
    }
}

namespace {
std::atomic<std::uint64_t> last_generation{0};
}

void Bitmap::changed()
{
    changes_from_ = 0;
    generation_ = ++last_generation;
    generation_asked_ = false;
}

void Bitmap::changed(int x1, int y1, int x2, int y2)
{
    if (generation_asked_) {
        changes_from_ = generation_;
        changes_ = {x1, y1, x2, y2};
    } else if (changes_from_ != 0) {
        changes_ = {std::min(changes_.x1, x1), std::min(changes_.y1, y1), std::max(changes_.x2, x2),
                    std::max(changes_.y2, y2)};
    }
    generation_ = ++last_generation;
    generation_asked_ = false;
}

std::optional<Bitmap::ChangedArea> Bitmap::changed_since(std::uint64_t g) const
{
    generation_asked_ = true;
    if (g == generation_)
        return ChangedArea{};
    if (changes_from_ != 0 && g == changes_from_)
        return changes_;
    return std::nullopt;
}

void Bitmap::require_image() const
{
    if (!holds_)
        throw RuntimeError("the bitmap object holds no image");
}

void Bitmap::require_empty() const
{
    if (holds_)
        throw RuntimeError("the bitmap object already holds an image");
}

void Bitmap::create_blank(int width, int height) { create_filled(width, height, white); }

void Bitmap::create_filled(int width, int height, std::uint32_t argb)
{
    require_empty();
    if (!image_size_allowed(width, height))
        throw RuntimeError("bitmap size out of range");
    std::vector<std::uint32_t> pixels;
    bmp::reserve_huge(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
    adopt(std::move(pixels));
    changed();
    known_opaque_ = (argb >> 24) == 0xFF;
    width_ = width;
    height_ = height;
    holds_ = true;
}

void Bitmap::adopt_pixels(int width, int height, std::vector<std::uint32_t>&& pixels)
{
    const bool opaque = all_opaque(pixels.data(), pixels.size());
    adopt_pixels(width, height, std::move(pixels), opaque);
}

void Bitmap::adopt_pixels(int width, int height, std::vector<std::uint32_t>&& pixels, bool opaque)
{
    require_empty();
    if (!image_size_allowed(width, height) ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw RuntimeError("bitmap size out of range");
    adopt(std::move(pixels));
    changed();
    known_opaque_ = opaque;
    width_ = width;
    height_ = height;
    holds_ = true;
}

void Bitmap::load(const std::string& path)
{
    require_empty();
    // Any failure, running out of memory included, is a load failure: the
    // object stays empty and the caller puts a blank sheet in its place.
    try {
        // A tileset stands for the image it names.
        load_file(names_tileset(path) ? tileset_image(path) : path);
    } catch (const std::bad_alloc&) {
        release();
        throw RuntimeError(path + ": not enough memory for the image");
    }
}

void Bitmap::load_file(const std::string& path)
{
    // Larger than any image the loaders accept: refused before it is read.
    constexpr std::size_t max_file_bytes = max_image_pixels * 4 + (std::size_t{64} << 20);
    const MappedFile file(path, max_file_bytes, unsized_image_bound);
    const std::span<const std::uint8_t> data = file.bytes();

    // A format of the list reads what it recognises; anything else goes to
    // the toolkit's readers.
    const SheetFormat* format = format_reading(data);
    DecodedSheet sheet = format ? format->read(file, path) : read_with_toolkit(file, path, nullptr);
    if (!file.intact())
        throw RuntimeError(path + ": the file shrank while it was read");
    width_ = sheet.width;
    height_ = sheet.height;
    pixels_ = sheet.pixels;
    owner_ = std::move(sheet.owner);
    changed();
    known_opaque_ = !sheet.alpha || all_opaque(pixels_, pixel_count());
    holds_ = true;
}

void Bitmap::release()
{
    holds_ = false;
    width_ = 0;
    height_ = 0;
    owner_.reset();
    pixels_ = nullptr;
    changed();
    known_opaque_ = true;
}

void Bitmap::swap_image(Bitmap& other)
{
    std::swap(holds_, other.holds_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    owner_.swap(other.owner_);
    std::swap(pixels_, other.pixels_);
    std::swap(known_opaque_, other.known_opaque_);
    changed();
    other.changed();
}

int Bitmap::width() const
{
    require_image();
    return width_;
}

int Bitmap::height() const
{
    require_image();
    return height_;
}

void Bitmap::clear_white()
{
    require_image();
    if (owner_.use_count() > 1) {
        // Shared with a snapshot: fresh white memory instead of a copy to paint over.
        std::vector<std::uint32_t> pixels;
        bmp::reserve_huge(pixels, pixel_count());
        pixels.assign(pixel_count(), white);
        adopt(std::move(pixels));
    } else {
        make_writable(0, height_);
        std::fill(pixels_, pixels_ + pixel_count(), white);
    }
    changed();
    known_opaque_ = true;
}

void Bitmap::copy_rect(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy)
{
    require_image();
    source.require_image();
    const std::int64_t src_x = whole(sx), src_y = whole(sy), dst_x = whole(dx), dst_y = whole(dy);
    // Clip the rectangle, in its own coordinates, to both images.
    const std::int64_t x0 = std::max<std::int64_t>({0, -src_x, -dst_x});
    const std::int64_t y0 = std::max<std::int64_t>({0, -src_y, -dst_y});
    const std::int64_t x1 = std::min<std::int64_t>({whole(w), source.width_ - src_x, width_ - dst_x});
    const std::int64_t y1 = std::min<std::int64_t>({whole(h), source.height_ - src_y, height_ - dst_y});
    if (x0 >= x1 || y0 >= y1)
        return;

    // Rows that already hold the pixels are left alone, and a copy that
    // changes no pixel keeps the generation: a held paste repeats itself in
    // every pass, and the view copied from the sheet is then known unchanged.
    // Copied transparent pixels make this image possibly transparent too.
    const bool watch_alpha = known_opaque_ && !source.known_opaque_;
    const std::size_t count = static_cast<std::size_t>(x1 - x0);
    bool any = false;
    auto copy_row = [&](std::int64_t r) {
        const std::uint32_t* from = source.pixels_ + static_cast<std::size_t>(src_y + r) * source.width_ + src_x + x0;
        if (std::memcmp(pixels_ + static_cast<std::size_t>(dst_y + r) * width_ + dst_x + x0, from,
                        count * sizeof(std::uint32_t)) == 0)
            return;
        if (!any) {
            // The first row that differs: from here on the pixels are written.
            // A copy within one image reads from the writable pixels too.
            const bool self = &source == this;
            make_writable(static_cast<int>(dst_y + y0), static_cast<int>(dst_y + y1));
            if (self)
                from = pixels_ + static_cast<std::size_t>(src_y + r) * width_ + src_x + x0;
        }
        std::uint32_t* to = pixels_ + static_cast<std::size_t>(dst_y + r) * width_ + dst_x + x0;
        std::memmove(to, from, count * sizeof(std::uint32_t));
        any = true;
        if (watch_alpha && !all_opaque(to, count))
            known_opaque_ = false;
    };
    // Within one image, rows are copied in the order that reads each before it is overwritten.
    if (&source == this && dst_y > src_y) {
        for (std::int64_t r = y1 - 1; r >= y0; --r)
            copy_row(r);
    } else {
        for (std::int64_t r = y0; r < y1; ++r)
            copy_row(r);
    }
    if (any)
        changed(static_cast<int>(dst_x + x0), static_cast<int>(dst_y + y0), static_cast<int>(dst_x + x1 - 1),
                static_cast<int>(dst_y + y1 - 1));
}

void Bitmap::write_pixels(int x, int y, const std::uint32_t* pixels, int count)
{
    require_image();
    if (y < 0 || y >= height_)
        return;
    const std::int64_t from = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t to = std::min<std::int64_t>(count, std::int64_t{width_} - x);
    if (from >= to)
        return;
    const std::size_t n = static_cast<std::size_t>(to - from);
    const std::size_t at = static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x + from);
    if (std::memcmp(pixels_ + at, pixels + from, n * sizeof(std::uint32_t)) == 0)
        return;
    make_writable(y, y + 1);
    std::uint32_t* here = pixels_ + at;
    std::memcpy(here, pixels + from, n * sizeof(std::uint32_t));
    if (known_opaque_ && !all_opaque(here, n))
        known_opaque_ = false;
    changed(x + static_cast<int>(from), y, x + static_cast<int>(to) - 1, y);
}

void Bitmap::swap_rect(int x, int y, int width, int height, std::uint32_t* buffer)
{
    require_image();
    if (x < 0 || y < 0 || width < 0 || height < 0 || x > width_ - width || y > height_ - height)
        throw RuntimeError("Bitmap::swap_rect: the rectangle is not inside the image");
    make_writable(y, y + height);
    changed(x, y, x + width - 1, y + height - 1);
    const std::size_t count = static_cast<std::size_t>(width);
    const std::size_t row_bytes = count * sizeof(std::uint32_t);
    // Row by row through a spare row, with memcpy: several times faster than
    // exchanging pixel by pixel.
    std::vector<std::uint32_t> spare(count);
    for (int r = 0; r < height; ++r) {
        std::uint32_t* here = pixels_ + static_cast<std::size_t>(y + r) * width_ + x;
        std::uint32_t* there = buffer + static_cast<std::size_t>(r) * count;
        std::memcpy(spare.data(), here, row_bytes);
        std::memcpy(here, there, row_bytes);
        std::memcpy(there, spare.data(), row_bytes);
        if (known_opaque_ && !all_opaque(here, count))
            known_opaque_ = false;
    }
}

bool Bitmap::has_transparent_pixel() const
{
    require_image();
    if (!known_opaque_ && all_opaque(pixels_, pixel_count()))
        known_opaque_ = true;
    return !known_opaque_;
}

void Bitmap::save(const std::string& path) const { save_snapshot(snapshot(), path); }

void save_snapshot(const BitmapSnapshot& snapshot, const std::string& path, std::atomic<int>* rows_done)
{
    format_writing(path).write(snapshot, path, rows_done);
}

std::uint32_t Bitmap::pixel(int x, int y) const
{
    require_image();
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw RuntimeError("pixel outside the bitmap");
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Bitmap::set_pixel(int x, int y, std::uint32_t rgb)
{
    require_image();
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw RuntimeError("pixel outside the bitmap");
    make_writable(y, y + 1);
    pixels_[static_cast<std::size_t>(y) * width_ + x] = rgb | 0xFF000000u;
    changed(x, y, x, y);
}

}  // namespace platform
