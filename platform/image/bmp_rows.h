#pragma once
// Pixel rows to and from the bytes of a bitmap file, and the loads and buffers
// around them: the hot loops that the decoder and the encoders share.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::bmp {

inline constexpr std::uint32_t black = 0xFF000000u;

// Little-endian loads.
inline std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t u32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t i32(const std::uint8_t* p) { return static_cast<std::int32_t>(u32(p)); }
// Of 8 bytes, for the row loops.
inline std::uint64_t u64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native != std::endian::little)
        v = (std::uint64_t{u32(p + 4)} << 32) | u32(p);
    return v;
}

// Asks for the whole 2 MB pages inside [data, data + bytes) to be huge pages,
// where the system offers them on request.
void advise_huge_pages(const void* data, std::size_t bytes);

// Room for n values. Large buffers are asked for in huge pages: faulting in a
// fresh 64 MB buffer page by page costs more than decoding into it.
template <typename T>
void reserve_huge(std::vector<T>& values, std::size_t n)
{
    values.reserve(n);
    advise_huge_pages(values.data(), n * sizeof(T));
}

// A row of width 24-bit pixels (blue, green, red bytes) as opaque 0xFFRRGGBB.
void decode_24_row(const std::uint8_t* src, std::uint32_t* dst, int width);

// Bytes blue, green, red and a fourth that is the alpha when keep_alpha, else ignored.
template <bool keep_alpha>
void decode_32_row(const std::uint8_t* src, std::uint32_t* dst, int width);

// One row of 0xFFRRGGBB pixels as blue, green, red bytes with zero padding up
// to stride bytes.
void encode_row_24bit(const std::uint32_t* src, int width, std::uint8_t* dst, std::size_t stride);

// Bytes [from, from + n) of a row of 0xAARRGGBB pixels as a 32-bit file holds
// them: blue, green, red, alpha for each pixel, no padding.
void encode_row_32bit(const std::uint32_t* row, std::size_t from, std::size_t n, std::uint8_t* dst);

}  // namespace platform::bmp
