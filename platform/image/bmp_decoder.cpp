#include "platform/image/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>

#include "platform/image/bmp_rows.h"

// What this decoder accepts, and what it calls damaged:
// - information headers of 12 bytes (core, 3-byte palette entries), 16 and 64
//   bytes (the second OS/2 generation), and 40, 52, 56, 108 and 124 bytes;
// - 1, 2, 4 and 8 bits per pixel through a palette (entries past the palette
//   are black), 16 and 32 bits with or without bit fields, 24 bits; RLE8 and
//   RLE4 streams;
// - uncompressed pixel data must be there in full (only the padding of the last
//   row may be missing);
// - an RLE stream may stop early, by its end marker or by the end of the file:
//   what it did not reach stays black. A run or a delta that leaves the image
//   makes the file damaged. A short stream may rightly describe a large image
//   (deltas skip pixels), so only the size limit and the memory bound it;
// - an image whose pixels cannot be allocated is refused like a damaged one.
namespace platform::bmp {

namespace {

enum Compression : std::uint32_t {
    bi_rgb = 0,
    bi_rle8 = 1,
    bi_rle4 = 2,
    bi_bitfields = 3,
    bi_alphabitfields = 6,
};

void reserve_pixels(std::vector<std::uint32_t>& pixels, std::size_t n) { reserve_huge(pixels, n); }

// A pixel buffer of n values.
std::vector<std::uint32_t> pixel_buffer(std::size_t n, std::uint32_t value)
{
    std::vector<std::uint32_t> pixels;
    reserve_pixels(pixels, n);
    pixels.resize(n, value);
    return pixels;
}

bool fail(std::string* reason, const char* why)
{
    if (reason)
        *reason = why;
    return false;
}

// One colour channel given by a bit mask, scaled so that its largest value is 255.
class Channel {
public:
    explicit Channel(std::uint32_t mask) : mask_(mask)
    {
        if (mask == 0)
            return;
        shift_ = std::countr_zero(mask);
        max_ = mask >> shift_;
        if (max_ <= 0xFF) {
            lut_.resize(max_ + 1);
            for (std::uint32_t v = 0; v <= max_; ++v)
                lut_[v] = scale(v);
        }
    }
    std::uint32_t operator()(std::uint32_t px) const
    {
        if (mask_ == 0)
            return 0;
        const std::uint32_t v = (px & mask_) >> shift_;
        return lut_.empty() ? scale(v) : lut_[v];
    }

private:
    std::uint8_t scale(std::uint32_t v) const
    {
        return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max_ / 2) / max_);
    }

    std::uint32_t mask_;
    int shift_ = 0;
    std::uint32_t max_ = 0;
    std::vector<std::uint8_t> lut_;
};

struct Masks {
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct Header {
    std::uint32_t header_size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // positive; top_down tells the row order
    bool top_down = false;
    unsigned bpp = 0;
    std::uint32_t compression = bi_rgb;
    std::uint32_t colours_used = 0;
    bool has_masks = false;
    Masks masks;
    std::size_t palette_start = 0;
    unsigned palette_entry = 4;
    std::size_t pixel_offset = 0;
};

bool read_header(std::span<const std::uint8_t> bytes, Header& h, std::int64_t pixel_limit, std::string* reason)
{
    const std::uint8_t* d = bytes.data();
    const std::size_t size = bytes.size();
    if (size < 18 || d[0] != 'B' || d[1] != 'M')
        return fail(reason, "not a bitmap file");
    h.pixel_offset = u32(d + 10);
    h.header_size = u32(d + 14);
    switch (h.header_size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        break;
    default:
        return fail(reason, "unknown information header");
    }
    if (size < 14 + std::size_t{h.header_size})
        return fail(reason, "truncated information header");
    const std::uint8_t* ih = d + 14;

    if (h.header_size == 12) {
        h.width = u16(ih + 4);
        h.height = u16(ih + 6);
        h.bpp = u16(ih + 10);
        h.palette_entry = 3;
    } else {
        h.width = i32(ih + 4);
        h.height = i32(ih + 8);
        h.bpp = u16(ih + 14);
        if (h.header_size >= 40) {
            h.compression = u32(ih + 16);
            h.colours_used = u32(ih + 32);
        }
        if (h.height < 0) {
            h.height = -h.height;
            h.top_down = true;
        }
    }
    if (h.width <= 0 || h.height <= 0)
        return fail(reason, "no pixels");
    if (h.width > max_image_side || h.height > max_image_side ||
        h.width * h.height > std::min(max_image_pixels, pixel_limit))
        return fail(reason, "image too large");
    switch (h.bpp) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return fail(reason, "unsupported bits per pixel");
    }

    // The second OS/2 generation uses 3 and 4 for Huffman and RLE24.
    const bool os2 = h.header_size == 16 || h.header_size == 64;
    switch (h.compression) {
    case bi_rgb:
        break;
    case bi_rle8:
        if (h.bpp != 8)
            return fail(reason, "RLE8 needs 8 bits per pixel");
        break;
    case bi_rle4:
        if (h.bpp != 4)
            return fail(reason, "RLE4 needs 4 bits per pixel");
        break;
    case bi_bitfields:
    case bi_alphabitfields:
        if (os2)
            return fail(reason, "unsupported compression");
        if (h.bpp != 16 && h.bpp != 32)
            return fail(reason, "bit fields need 16 or 32 bits per pixel");
        h.has_masks = true;
        break;
    default:
        return fail(reason, "unsupported compression");
    }

    std::size_t after_masks = 14 + std::size_t{h.header_size};
    if (h.has_masks) {
        const std::uint8_t* m = ih + 40;
        if (h.header_size == 40) {
            after_masks += h.compression == bi_alphabitfields ? 16 : 12;
            if (size < after_masks)
                return fail(reason, "truncated bit masks");
        }
        h.masks = {u32(m), u32(m + 4), u32(m + 8)};
        // Only 32-bit pixels take an alpha from their mask; 16-bit ones stay
        // opaque. A 52-byte header has room for three masks only: its pixels
        // have no alpha, whatever the compression says.
        const bool alpha_mask_read = after_masks >= 14 + 40 + 16;
        if (h.bpp == 32 && alpha_mask_read && (h.header_size >= 56 || h.compression == bi_alphabitfields))
            h.masks.alpha = u32(m + 12);
    }
    h.palette_start = after_masks;
    if (h.pixel_offset < after_masks)
        return fail(reason, "pixel data overlaps the header");
    if (h.pixel_offset >= size)
        return fail(reason, "pixel data past the end of the file");
    return true;
}

// Palette of 256 entries; indices the file does not define are black.
std::array<std::uint32_t, 256> read_palette(std::span<const std::uint8_t> bytes, const Header& h)
{
    std::array<std::uint32_t, 256> palette;
    palette.fill(black);
    const std::size_t needed = std::size_t{1} << h.bpp;
    std::size_t count = h.colours_used != 0 ? std::min<std::size_t>(h.colours_used, needed) : needed;
    count = std::min(count, (h.pixel_offset - h.palette_start) / h.palette_entry);
    const std::uint8_t* p = bytes.data() + h.palette_start;
    for (std::size_t i = 0; i < count; ++i, p += h.palette_entry)
        palette[i] = black | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    return palette;
}

template <unsigned bpp>
void decode_indexed_row(const std::uint8_t* src, std::uint32_t* dst, int width,
                        const std::array<std::uint32_t, 256>& palette)
{
    if constexpr (bpp == 8) {
        for (int x = 0; x < width; ++x)
            dst[x] = palette[src[x]];
    } else {
        constexpr unsigned per_byte = 8 / bpp;
        constexpr unsigned mask = (1u << bpp) - 1;
        for (int x = 0; x < width; ++x) {
            const unsigned byte = src[static_cast<unsigned>(x) / per_byte];
            const unsigned shift = 8 - bpp * (static_cast<unsigned>(x) % per_byte + 1);
            dst[x] = palette[(byte >> shift) & mask];
        }
    }
}

// Builds the image top row first, each row decoded into a small buffer that
// stays in the cache and then appended: the large buffer is written once,
// not filled first and decoded into after.
template <typename RowDecoder>
void append_rows(const std::uint8_t* base, std::size_t base_offset, std::size_t stride, const Header& h, Image& out,
                 RowDecoder decode_row, const BytesDone& done_with)
{
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    reserve_pixels(out.pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    // The file's rows read are told done a slice at a time.
    constexpr int slice_rows = 64;
    int slice_first = 0;
    for (int y = 0; y < height; ++y) {
        const int file_row = h.top_down ? y : height - 1 - y;
        decode_row(base + stride * static_cast<std::size_t>(file_row), row.data(), width);
        out.pixels.insert(out.pixels.end(), row.begin(), row.end());
        if (done_with && (y + 1 - slice_first == slice_rows || y + 1 == height)) {
            const int low = h.top_down ? slice_first : height - 1 - y;
            const int rows = y + 1 - slice_first;
            done_with(base_offset + stride * static_cast<std::size_t>(low),
                      base_offset + stride * static_cast<std::size_t>(low + rows));
            slice_first = y + 1;
        }
    }
}

bool decode_uncompressed(std::span<const std::uint8_t> bytes, const Header& h, Image& out, std::string* reason,
                         const BytesDone& done_with)
{
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    const std::size_t stride = (static_cast<std::size_t>(width) * h.bpp + 31) / 32 * 4;
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * h.bpp + 7) / 8;
    // The last row's padding may be missing; everything else must be there.
    const std::size_t needed = stride * static_cast<std::size_t>(height - 1) + row_bytes;
    if (bytes.size() - h.pixel_offset < needed)
        return fail(reason, "truncated pixel data");

    const std::uint8_t* base = bytes.data() + h.pixel_offset;
    if (h.bpp == 24) {
        append_rows(base, h.pixel_offset, stride, h, out, decode_24_row, done_with);
        return true;
    }
    Masks masks = h.masks;
    if (!h.has_masks)
        masks = h.bpp == 16 ? Masks{0x7C00, 0x03E0, 0x001F} : Masks{0xFF0000, 0xFF00, 0xFF};
    out.alpha = masks.alpha != 0;
    if (h.bpp == 32 && masks.red == 0xFF0000 && masks.green == 0xFF00 && masks.blue == 0xFF &&
        (masks.alpha == 0 || masks.alpha == 0xFF000000)) {
        if (out.alpha)
            append_rows(base, h.pixel_offset, stride, h, out, decode_32_row<true>, done_with);
        else
            append_rows(base, h.pixel_offset, stride, h, out, decode_32_row<false>, done_with);
        return true;
    }

    out.pixels = pixel_buffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    auto dst_row = [&](int file_row) {
        const int y = h.top_down ? file_row : height - 1 - file_row;
        return out.pixels.data() + static_cast<std::size_t>(y) * width;
    };

    if (h.bpp <= 8) {
        const auto palette = read_palette(bytes, h);
        auto rows = [&](auto row_decoder) {
            for (int r = 0; r < height; ++r)
                row_decoder(base + stride * r, dst_row(r), width, palette);
        };
        switch (h.bpp) {
        case 1:
            rows(decode_indexed_row<1>);
            break;
        case 2:
            rows(decode_indexed_row<2>);
            break;
        case 4:
            rows(decode_indexed_row<4>);
            break;
        default:
            rows(decode_indexed_row<8>);
            break;
        }
        return true;
    }
    const Channel red(masks.red), green(masks.green), blue(masks.blue), alpha(masks.alpha);
    auto colour = [&](std::uint32_t px) {
        return (out.alpha ? alpha(px) << 24 : black) | (red(px) << 16) | (green(px) << 8) | blue(px);
    };
    // A table of every 16-bit value pays off only for images larger than it.
    if (h.bpp == 16 && static_cast<std::int64_t>(width) * height > 65536) {
        std::vector<std::uint32_t> lut(65536);
        for (std::uint32_t v = 0; v < 65536; ++v)
            lut[v] = colour(v);
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* src = base + stride * r;
            std::uint32_t* dst = dst_row(r);
            for (int x = 0; x < width; ++x)
                dst[x] = lut[u16(src + 2 * x)];
        }
        return true;
    }
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* src = base + stride * r;
        std::uint32_t* dst = dst_row(r);
        for (int x = 0; x < width; ++x)
            dst[x] = colour(h.bpp == 16 ? u16(src + 2 * x) : u32(src + 4 * x));
    }
    return true;
}

// RLE8 and RLE4. Runs and deltas that leave the image make the file damaged;
// an end of the stream before the end marker leaves the rest black.
bool decode_rle(std::span<const std::uint8_t> bytes, const Header& h, Image& out, std::string* reason)
{
    const std::int64_t width = h.width;
    const std::int64_t height = h.height;
    const auto palette = read_palette(bytes, h);
    out.pixels = pixel_buffer(static_cast<std::size_t>(width * height), black);
    const std::uint8_t* p = bytes.data() + h.pixel_offset;
    const std::uint8_t* const end = bytes.data() + bytes.size();
    const bool rle4 = h.compression == bi_rle4;
    std::int64_t x = 0, y = 0;  // y counts file rows, bottom row first
    auto row = [&]() {
        const std::int64_t image_y = h.top_down ? y : height - 1 - y;
        return out.pixels.data() + image_y * width;
    };
    auto fits = [&](std::int64_t count) { return y < height && x + count <= width; };

    while (end - p >= 2) {
        const unsigned count = p[0];
        const unsigned value = p[1];
        p += 2;
        if (count > 0) {
            if (!fits(count))
                return fail(reason, "RLE run past the image");
            std::uint32_t* dst = row() + x;
            if (rle4) {
                const std::uint32_t pair[2] = {palette[value >> 4], palette[value & 15]};
                for (unsigned i = 0; i < count; ++i)
                    dst[i] = pair[i & 1];
            } else {
                std::fill_n(dst, count, palette[value]);
            }
            x += count;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            if (++y > height)
                return fail(reason, "RLE stream past the image");
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // delta
            if (end - p < 2)
                return true;
            x += p[0];
            y += p[1];
            p += 2;
            if (x > width || y > height || (y == height && x > 0))
                return fail(reason, "RLE delta past the image");
        } else {  // absolute run of `value` pixels, padded to 16 bits
            const std::size_t data = rle4 ? (value + 1) / 2 : value;
            const std::size_t padded = (data + 1) & ~std::size_t{1};
            if (!fits(value))
                return fail(reason, "RLE run past the image");
            const std::size_t available = std::min<std::size_t>(data, static_cast<std::size_t>(end - p));
            const unsigned present = rle4 ? static_cast<unsigned>(std::min<std::size_t>(value, available * 2))
                                          : static_cast<unsigned>(available);
            std::uint32_t* dst = row() + x;
            for (unsigned i = 0; i < present; ++i)
                dst[i] = rle4 ? palette[(i & 1) ? (p[i / 2] & 15) : (p[i / 2] >> 4)] : palette[p[i]];
            if (available < data)
                return true;
            p += std::min<std::size_t>(padded, static_cast<std::size_t>(end - p));
            x += value;
        }
    }
    return true;
}

}  // namespace

bool looks_like_bmp(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

bool decode(std::span<const std::uint8_t> bytes, Image& out, std::string* reason, std::int64_t pixel_limit,
            const BytesDone& done_with)
{
    out = Image{};
    Header h;
    if (!read_header(bytes, h, pixel_limit, reason))
        return false;
    Image image;
    image.width = static_cast<int>(h.width);
    image.height = static_cast<int>(h.height);
    bool ok = false;
    try {
        ok = h.compression == bi_rle8 || h.compression == bi_rle4
                 ? decode_rle(bytes, h, image, reason)
                 : decode_uncompressed(bytes, h, image, reason, done_with);
    } catch (const std::bad_alloc&) {
        return fail(reason, "not enough memory for the image");
    }
    if (ok)
        out = std::move(image);
    return ok;
}

}  // namespace platform::bmp
