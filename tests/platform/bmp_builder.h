#pragma once
// Builds bitmap files of every header and pixel layout for the decoder's tests
// and the fuzzer's seed corpus. Plain C++.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test::bmp {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

struct Layout {
    unsigned header_size = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: rows top first
    unsigned bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    std::vector<std::uint32_t> masks;    // R, G, B (, A): in the header from 52 bytes, else after it
    Bytes pixel_data;
    std::size_t gap = 0;  // extra bytes between palette and pixels
};

// The whole file; the pixel offset points just past palette and gap.
inline Bytes build(const Layout& s)
{
    Bytes header(s.header_size, 0);
    put32(header, 0, s.header_size);
    if (s.header_size == 12) {
        put16(header, 4, static_cast<std::uint32_t>(s.width));
        put16(header, 6, static_cast<std::uint32_t>(s.height));
        put16(header, 8, 1);
        put16(header, 10, s.bpp);
    } else {
        put32(header, 4, static_cast<std::uint32_t>(s.width));
        put32(header, 8, static_cast<std::uint32_t>(s.height));
        put16(header, 12, 1);
        put16(header, 14, s.bpp);
    }
    if (s.header_size >= 40) {
        put32(header, 16, s.compression);
        put32(header, 20, static_cast<std::uint32_t>(s.pixel_data.size()));
        put32(header, 32, s.colours_used);
    }
    Bytes extra_masks;
    const bool masks_inside = s.header_size >= 52 && s.header_size != 64;
    for (std::size_t i = 0; i < s.masks.size(); ++i) {
        if (masks_inside && 40 + 4 * i + 4 <= s.header_size) {
            put32(header, 40 + 4 * i, s.masks[i]);
        } else if (!masks_inside) {
            extra_masks.resize(extra_masks.size() + 4);
            put32(extra_masks, extra_masks.size() - 4, s.masks[i]);
        }
    }

    Bytes palette;
    const std::size_t entry = s.header_size == 12 ? 3 : 4;
    for (std::uint32_t c : s.palette) {
        palette.push_back(static_cast<std::uint8_t>(c));
        palette.push_back(static_cast<std::uint8_t>(c >> 8));
        palette.push_back(static_cast<std::uint8_t>(c >> 16));
        if (entry == 4)
            palette.push_back(0);
    }

    const std::size_t offset = 14 + header.size() + extra_masks.size() + palette.size() + s.gap;
    Bytes file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<std::uint32_t>(offset + s.pixel_data.size()));
    put32(file, 10, static_cast<std::uint32_t>(offset));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), extra_masks.begin(), extra_masks.end());
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), s.gap, std::uint8_t{0xEE});
    file.insert(file.end(), s.pixel_data.begin(), s.pixel_data.end());
    return file;
}

// Uncompressed rows from raw pixel values given in image order (top row first),
// packed at bpp bits, written bottom first unless top_down, each row padded to
// 4 bytes with pad (nonzero padding must be ignored).
inline Bytes pack_rows(int width, int height, unsigned bpp, bool top_down,
                       const std::function<std::uint32_t(int, int)>& value, std::uint8_t pad = 0xA5)
{
    const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
    const std::size_t used = (static_cast<std::size_t>(width) * bpp + 7) / 8;
    Bytes data(stride * static_cast<std::size_t>(height), 0);
    for (int r = 0; r < height; ++r) {
        const int y = top_down ? r : height - 1 - r;
        std::uint8_t* row = data.data() + stride * r;
        for (std::size_t i = used; i < stride; ++i)
            row[i] = pad;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            if (bpp >= 8) {
                for (unsigned k = 0; k < bpp / 8; ++k)
                    row[x * (bpp / 8) + k] = static_cast<std::uint8_t>(v >> (8 * k));
            } else {
                const unsigned per_byte = 8 / bpp;
                const unsigned shift = 8 - bpp * (x % per_byte + 1);
                row[x / per_byte] |= static_cast<std::uint8_t>((v & ((1u << bpp) - 1)) << shift);
            }
        }
    }
    return data;
}

}  // namespace test::bmp
