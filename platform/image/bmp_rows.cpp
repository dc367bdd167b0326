#include "platform/image/bmp_rows.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Byte shuffles (SSSE3, asked of the processor at run time) move four 24-bit
// pixels in one instruction; measured, the plain 64-bit loops below reach
// about two thirds of their speed, which the compiler does not improve on.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLOX_BYTE_SHUFFLES 1
#else
#define QUILLOX_BYTE_SHUFFLES 0
#endif

namespace platform::bmp {

void advise_huge_pages([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = end & ~(huge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

namespace {

#if QUILLOX_BYTE_SHUFFLES
bool has_byte_shuffles()
{
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

// Four pixels from each load of 16 bytes, which reaches four bytes past them:
// the row's last two pixels are left to the caller. Returns the pixels done.
__attribute__((target("ssse3"))) int decode_24_shuffled(const std::uint8_t* src, std::uint32_t* dst, int width)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(black));
    int x = 0;
    for (; x + 6 <= width; x += 4, src += 12) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque));
    }
    return x;
}

// Four pixels to each store of 16 bytes, whose last four bytes the next
// store (or the caller) writes over: the row's last two pixels are left to
// the caller. Returns the pixels done.
__attribute__((target("ssse3"))) int encode_24_shuffled(const std::uint32_t* src, int width, std::uint8_t* dst)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4, dst += 12) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(pixels, order));
    }
    return x;
}
#endif

}  // namespace

void decode_24_row(const std::uint8_t* src, std::uint32_t* dst, int width)
{
    int x = 0;
#if QUILLOX_BYTE_SHUFFLES
    if (has_byte_shuffles()) {
        x = decode_24_shuffled(src, dst, width);
        src += 3 * static_cast<std::size_t>(x);
    }
#endif
    // Two pixels from each of two loads of 8 bytes; the second load reaches
    // two bytes past the four pixels, so the last pixel of the row is left
    // to the plain loop.
    for (; x + 5 <= width; x += 4, src += 12) {
        const std::uint64_t a = u64(src), b = u64(src + 6);
        dst[x] = black | static_cast<std::uint32_t>(a & 0xFFFFFF);
        dst[x + 1] = black | static_cast<std::uint32_t>((a >> 24) & 0xFFFFFF);
        dst[x + 2] = black | static_cast<std::uint32_t>(b & 0xFFFFFF);
        dst[x + 3] = black | static_cast<std::uint32_t>((b >> 24) & 0xFFFFFF);
    }
    for (; x < width; ++x, src += 3)
        dst[x] = black | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
}

template <bool keep_alpha>
void decode_32_row(const std::uint8_t* src, std::uint32_t* dst, int width)
{
    for (int x = 0; x < width; ++x)
        dst[x] = (keep_alpha ? 0 : black) | u32(src + 4 * static_cast<std::size_t>(x));
}

template void decode_32_row<true>(const std::uint8_t*, std::uint32_t*, int);
template void decode_32_row<false>(const std::uint8_t*, std::uint32_t*, int);

void encode_row_24bit(const std::uint32_t* src, int width, std::uint8_t* dst, std::size_t stride)
{
    std::uint8_t* const end = dst + stride;
    int x = 0;
#if QUILLOX_BYTE_SHUFFLES
    if (has_byte_shuffles()) {
        x = encode_24_shuffled(src, width, dst);
        dst += 3 * static_cast<std::size_t>(x);
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Eight pixels make three stores of 8 bytes.
        for (; x + 8 <= width; x += 8, dst += 24) {
            const std::uint32_t* p = src + x;
            const auto px = [p](int i) { return std::uint64_t{p[i] & 0xFFFFFF}; };
            const std::uint64_t w0 = px(0) | (px(1) << 24) | (px(2) << 48);
            const std::uint64_t w1 = (px(2) >> 16) | (px(3) << 8) | (px(4) << 32) | (px(5) << 56);
            const std::uint64_t w2 = (px(5) >> 8) | (px(6) << 16) | (px(7) << 40);
            std::memcpy(dst, &w0, 8);
            std::memcpy(dst + 8, &w1, 8);
            std::memcpy(dst + 16, &w2, 8);
        }
    }
    for (; x < width; ++x, dst += 3) {
        const std::uint32_t px = src[x];
        dst[0] = static_cast<std::uint8_t>(px);
        dst[1] = static_cast<std::uint8_t>(px >> 8);
        dst[2] = static_cast<std::uint8_t>(px >> 16);
    }
    std::memset(dst, 0, static_cast<std::size_t>(end - dst));
}

void encode_row_32bit(const std::uint32_t* row, std::size_t from, std::size_t n, std::uint8_t* dst)
{
    // The pixels' own bytes, in memory order, where that is little-endian.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, reinterpret_cast<const std::uint8_t*>(row) + from, n);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = static_cast<std::uint8_t>(row[(from + i) / 4] >> (8 * ((from + i) % 4)));
    }
}

}  // namespace platform::bmp
