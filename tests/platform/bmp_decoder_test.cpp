/*
 * Feeds generated bitmap files to the decoder and compares each result with colours computed
 * independently from the same pixel function. Layout, pack_rows and build make the file, decode_ok
 * decodes it and expect_pixels walks the image; the expected colours come from palette_colour or
 * from_masks. One test passes a callback to decode, which reports the bytes it has finished with,
 * and overwrites them while decoding is under way. Damaged files are listed in malformed_files and
 * must be refused by the decoder and by Bitmap::load, with Qt's reader run beside them for
 * comparison.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/bmp_decoder.h"
#include "platform/runtime_error.h"
#include "support/program.h"
#include "tests/platform/bmp_builder.h"

namespace {

using test::bmp::build;
using test::bmp::Bytes;
using test::bmp::Layout;
using test::bmp::pack_rows;
namespace bmp = platform::bmp;

// ORed with a 24-bit colour it makes the pixel opaque. On its own it is what pixels without a
// palette entry or without data in the stream must be.
constexpr std::uint32_t black = 0xFF000000u;

// A fixed colour for each palette index, different for the indices 0 to 255. Index 2 gives red 85,
// green 189 and blue 50. None of the colours is pure black, which keeps index 0 apart from a pixel
// that was never set.
std::uint32_t palette_colour(unsigned i)
{
    return (((i * 37 + 11) & 255) << 16) | (((i * 91 + 7) & 255) << 8) | ((i * 53 + 200) & 255);
}

// A channel of a bit-field pixel, scaled to 0..255.
std::uint32_t channel(std::uint32_t px, std::uint32_t mask)
{
    // Without this the search for the lowest set bit would not end for an empty mask.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // The largest value the channel can hold, such as 31 for mask 0x7C00 after moving it down by
    // 10 bits.
    const double max = mask >> shift;
    // Half steps matter here: 16 of 31 is 131.6 and must become 132, so the result is rounded and
    // not cut off.
    return static_cast<std::uint32_t>(std::lround(((px & mask) >> shift) * 255.0 / max));
}

// The reference for bit-field pixels: each channel is cut out and scaled separately, then put at
// its place in 0xAARRGGBB. An alpha mask of 0 means that the format has no alpha, so the pixel is
// opaque.
std::uint32_t from_masks(std::uint32_t px, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 0)
{
    const std::uint32_t alpha = a == 0 ? black : channel(px, a) << 24;
    return alpha | (channel(px, r) << 16) | (channel(px, g) << 8) | channel(px, b);
}

// For files the decoder must accept. On failure the reason appears in the test's output and the
// image is returned as decode left it, so callers check its size before they index it.
bmp::Image decode_ok(const Bytes& file)
{
    bmp::Image image;
    std::string reason;
    EXPECT_TRUE(bmp::decode(file, image, &reason)) << reason;
    return image;
}

// Compares every pixel with expected(x, y); reports the first few differences only.
void expect_pixels(const bmp::Image& image, int width, int height,
                   const std::function<std::uint32_t(int, int)>& expected)
{
    // The loop relies on these sizes. If one is wrong, only this function returns and the test
    // continues after the call.
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(width) * height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t got = image.pixels[static_cast<std::size_t>(y) * width + x];
            // Only mismatches are counted, and the first three are printed with their position,
            // which keeps a wholly wrong image from flooding the output.
            if (got != expected(x, y) && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " != " << expected(x, y);
        }
}

TEST(BmpDecode, IndexedEveryHeaderDepthAndPaletteSize)
{
    enum class Palette { full, short_one, oversized };
    // Thirteen pixels never fill whole bytes below 8 bits, and at 1, 4 and 8 bits the row also
    // needs padding: 2, 7 and 13 bytes become 4, 8 and 16.
    const int width = 13, height = 3;
    for (unsigned header : {12u, 16u, 40u, 64u, 124u})
        for (unsigned bpp : {1u, 2u, 4u, 8u})
            for (Palette kind : {Palette::full, Palette::short_one, Palette::oversized})
                for (bool top_down : {false, true}) {
                    // The 12-byte header holds an unsigned 16-bit height, so a negative one has no
                    // meaning there.
                    if (header == 12 && top_down)
                        continue;
                    SCOPED_TRACE("header " + std::to_string(header) + ", bpp " + std::to_string(bpp) + ", palette " +
                                 std::to_string(static_cast<int>(kind)) + (top_down ? ", top-down" : ""));
                    const unsigned full = 1u << bpp;
                    // For 2 bits this gives 4, 2 or 7 entries. The three extra ones can't be
                    // reached by an index but move the pixels further back in the file.
                    const unsigned count = kind == Palette::full        ? full
                                           : kind == Palette::short_one ? std::max(1u, full / 2)
                                                                        : full + 3;
                    Layout s;
                    s.header_size = header;
                    s.width = width;
                    s.height = top_down ? -height : height;
                    s.bpp = bpp;
                    // The count is given only when it differs from the full palette. Headers of 12
                    // and 16 bytes have no such field in build, and there the palette has to be
                    // measured by the pixel offset.
                    s.colours_used = kind == Palette::full ? 0 : count;
                    for (unsigned i = 0; i < count; ++i)
                        s.palette.push_back(palette_colour(i));
                    auto index = [&](int x, int y) { return static_cast<unsigned>(x * 5 + y * 3) % full; };
                    s.pixel_data = pack_rows(width, height, bpp, top_down, index);
                    expect_pixels(decode_ok(build(s)), width, height, [&](int x, int y) {
                        const unsigned i = index(x, y);
                        // Missing entries read as black. With 2 bits and 2 entries, pixel (1, 1)
                        // has index 8 % 4 = 0 and gets a colour, while pixel (2, 0) has index 10 %
                        // 4 = 2 and is black.
                        return i < count ? black | palette_colour(i) : black;
                    });
                }
}

// Sets the masks a file carries against those the decoder should apply, so a case can state that
// some of them are ignored.
struct FieldCase {
    const char* name;
    unsigned header;
    unsigned bpp;
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;     // as written in the file
    // The number of entries matters: four mean that the image has alpha, three that it is opaque.
    std::vector<std::uint32_t> expected;  // R, G, B (, A) masks the pixels should be read with
};

TEST(BmpDecode, SixteenAndThirtyTwoBitsWithAndWithoutBitFields)
{
    const std::vector<std::uint32_t> m565 = {0xF800, 0x07E0, 0x001F};
    const std::vector<std::uint32_t> m555 = {0x7C00, 0x03E0, 0x001F};
    const std::vector<std::uint32_t> m888 = {0xFF0000, 0xFF00, 0xFF};
    // Compression 0 ignores masks in the header and uses 5-5-5 or 8-8-8. Compression 3 reads three
    // masks, and a fourth where the header has room for it; 6 asks for alpha too. A 52-byte header
    // ends after the blue mask, at 40 + 12, so even with 6 the image there is opaque. At 16 bits
    // alpha is dropped, and at 32 bits a zero alpha mask counts as none.
    const std::vector<FieldCase> cases = {
        {"16 plain", 40, 16, 0, {}, m555},
        {"16 plain, header masks ignored", 108, 16, 0, m565, m555},
        {"16 565 after header", 40, 16, 3, m565, m565},
        {"16 odd masks after header", 40, 16, 3, {0xF000, 0x0F80, 0x007F}, {0xF000, 0x0F80, 0x007F}},
        {"16 one-bit and empty masks", 40, 16, 3, {0x8000, 0, 0x0001}, {0x8000, 0, 0x0001}},
        {"16 565 in 52", 52, 16, 3, m565, m565},
        {"16 565 in 56", 56, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, m565},
        {"16 444 with alpha in 108", 108, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x0F00, 0x00F0, 0x000F}},
        {"16 565 in 124", 124, 16, 3, m565, m565},
        {"16 alpha bit fields after header", 40, 16, 6, {0x7C00, 0x03E0, 0x001F, 0x8000}, m555},
        {"32 plain", 40, 32, 0, {}, m888},
        {"32 plain in 124", 124, 32, 0, {0xFF, 0xFF00, 0xFF0000, 0}, m888},
        {"32 standard fields", 40, 32, 3, m888, m888},
        {"32 swapped fields in 124",
         124,
         32,
         3,
         {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {"32 ten-bit fields in 56",
         56,
         32,
         3,
         {0x3FF00000, 0x000FFC00, 0x3FF, 0xC0000000},
         {0x3FF00000, 0x000FFC00, 0x3FF, 0xC0000000}},
        {"32 standard fields with alpha in 108",
         108,
         32,
         3,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"32 alpha bit fields after header",
         40,
         32,
         6,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"32 standard fields, no alpha in 108", 108, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}, m888},
        {"32 alpha bit fields in 52: no room for the alpha mask", 52, 32, 6, m888, m888},
        {"32 sixteen-bit channel", 52, 32, 3, {0xFFFF0000, 0xFF00, 0xFF}, {0xFFFF0000, 0xFF00, 0xFF}},
    };
    const int width = 7, height = 3;
    for (const auto& c : cases)
        for (bool top_down : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (top_down ? ", top-down" : ""));
            // Pixel (0, 0) has each bit set, so a channel with a mask must reach 255 whatever its
            // width. The other pixels get scattered bits from wrapping unsigned arithmetic.
            auto value = [&](int x, int y) -> std::uint32_t {
                if (x == 0 && y == 0)
                    return 0xFFFFFFFFu;  // full intensity everywhere
                const std::uint32_t v = static_cast<std::uint32_t>(x) * 2654435761u + y * 40503u + 12345u;
                return c.bpp == 16 ? v >> 16 : v;
            };
            Layout s;
            s.header_size = c.header;
            s.width = width;
            s.height = top_down ? -height : height;
            s.bpp = c.bpp;
            s.compression = c.compression;
            s.masks = c.masks;
            s.pixel_data = pack_rows(width, height, c.bpp, top_down, value);
            const auto& e = c.expected;
            const bmp::Image image = decode_ok(build(s));
            // Checked apart from the pixels, since an image could have the right colours and still
            // report alpha wrongly.
            EXPECT_EQ(image.alpha, e.size() > 3);
            expect_pixels(image, width, height, [&](int x, int y) {
                // Drops the upper half of 16-bit values, as pack_rows does when it writes two
                // bytes per pixel.
                return from_masks(value(x, y) & (c.bpp == 16 ? 0xFFFF : 0xFFFFFFFF), e[0], e[1], e[2],
                                  e.size() > 3 ? e[3] : 0);
            });
        }
}

TEST(BmpDecode, LargeSixteenBitImagesDecodeAlike)
{
    // Large 16-bit images go through a table of all 65536 values.
    const int width = 300, height = 300;
    // The image has more pixels than there are 16-bit values, and the masks of 4, 5 and 7 bits
    // match none of the usual layouts. Pixel (0, 1) is 977, or 0x03D1: red 0, green 7 of 31 and
    // blue 81 of 127, which become 0, 58 and 163.
    auto value = [](int x, int y) { return static_cast<std::uint32_t>(x * 431 + y * 977) & 0xFFFF; };
    Layout s;
    s.width = width;
    s.height = height;
    s.bpp = 16;
    s.compression = 3;
    s.masks = {0xF000, 0x0F80, 0x007F};
    s.pixel_data = pack_rows(width, height, 16, false, value);
    expect_pixels(decode_ok(build(s)), width, height,
                  [&](int x, int y) { return from_masks(value(x, y), 0xF000, 0x0F80, 0x007F); });
}

TEST(BmpDecode, ShortChannelsReachFullIntensity)
{
    // 5-5-5 white is 255, not 248; blue 16 of 31 is 132.
    Layout s;
    s.width = 3;
    s.bpp = 16;
    s.pixel_data = pack_rows(3, 1, 16, false, [](int x, int) -> std::uint32_t {
        // At 5-5-5 these are white, blue 16 and red 16. The top bit belongs to no channel, so
        // 0x7FFF is already full white.
        return x == 0 ? 0x7FFF : x == 1 ? 0x0010 : 0x4000;
    });
    const auto image = decode_ok(build(s));
    ASSERT_EQ(image.pixels.size(), 3u);
    EXPECT_EQ(image.pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(image.pixels[1], 0xFF000084u);
    EXPECT_EQ(image.pixels[2], 0xFF840000u);
}

// The bytes the decoder says it is done with are never read again: scribbled
// over as they are told, they leave the image as it is; and together they are
// all the pixel rows, each once.
TEST(BmpDecode, BytesToldDoneAreNotReadAgain)
{
    // Runs both depths with one row, 64 rows and 150 rows, in either row order, so that the
    // reports are checked for short and longer images alike.
    for (unsigned bpp : {24u, 32u})
        for (bool top_down : {false, true})
            for (int height : {1, 64, 150}) {
                SCOPED_TRACE(std::to_string(bpp) + " bits, " + std::to_string(height) + " rows" +
                             (top_down ? ", top-down" : ""));
                // Five 24-bit pixels need one padding byte per row and 32-bit pixels none. The
                // padding has to be reported as well.
                const int width = 5;
                auto value = [](int x, int y) { return static_cast<std::uint32_t>(x * 0x10305 + y * 0x302010); };
                Layout s;
                s.width = width;
                s.height = top_down ? -height : height;
                s.bpp = bpp;
                s.pixel_data =
                    pack_rows(width, height, bpp, top_down, [&](int x, int y) { return value(x, y) & 0xFFFFFF; });
                // Not const, because the callback writes into the very buffer that decode is
                // reading from.
                Bytes file = build(s);
                // build puts the pixel data last, so it starts this far from the front whatever
                // the header holds.
                const std::size_t pixels_at = file.size() - s.pixel_data.size();
                // One counter per byte of the file, to catch bytes that are reported twice as well
                // as those left out.
                std::vector<int> told(file.size(), 0);
                bmp::Image image;
                // The pixel limit is passed only to reach the parameter after it. The callback
                // gets half-open ranges of file offsets, begin included and end not.
                ASSERT_TRUE(bmp::decode(file, image, nullptr, platform::max_image_pixels,
                                        [&](std::size_t begin, std::size_t end) {
                                            // Guards the writes below. Inside the lambda it ends
                                            // only that one call, and decode goes on.
                                            ASSERT_LE(end, file.size());
                                            for (std::size_t i = begin; i < end; ++i) {
                                                ++told[i];
                                                // If the decoder read this byte again, the pixel
                                                // would get 0x5A in that channel and the comparison
                                                // after decoding would find it.
                                                file[i] = 0x5A;
                                            }
                                        }));
                expect_pixels(image, width, height, [&](int x, int y) { return black | (value(x, y) & 0xFFFFFF); });
                // Header bytes must have been reported zero times and pixel bytes, padding
                // included, exactly once.
                for (std::size_t i = 0; i < file.size(); ++i)
                    ASSERT_EQ(told[i], i >= pixels_at ? 1 : 0) << "byte " << i;
            }
}

// Also accepts files that end right after the last pixel. The last stored row is the bottom one
// when top_down is set and the top one otherwise, so the cut is tested at both edges of the image.
TEST(BmpDecode, TwentyFourBitsEveryPaddingAndRowOrder)
{
    // Widths around the four-pixel groups of the row loop and their tails;
    // the last row's padding present or cut off at the end of the file.
    for (unsigned header : {12u, 16u, 40u, 124u})
        for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 33})
            for (bool top_down : {false, true})
                for (bool cut : {false, true}) {
                    if (header == 12 && top_down)
                        continue;
                    SCOPED_TRACE("header " + std::to_string(header) + ", width " + std::to_string(width) +
                                 (top_down ? ", top-down" : "") + (cut ? ", last padding cut" : ""));
                    const int height = 4;
                    // Each channel has its own step per column and row, and even at column 32 of
                    // row 3 none exceeds 255: the value there is 0xBACBDC. A mixed-up channel or
                    // column therefore changes the colour.
                    auto value = [](int x, int y) {
                        return static_cast<std::uint32_t>(x * 0x10305 + y * 0x302010 + 0x0A0B0C) & 0xFFFFFF;
                    };
                    Layout s;
                    s.header_size = header;
                    s.width = width;
                    s.height = top_down ? -height : height;
                    // Padding of 0xFF differs from the pixels nearby, so a row start that is off
                    // by a byte shows at once.
                    s.pixel_data = pack_rows(width, height, 24, top_down, value, 0xFF);
                    if (cut)
                        s.pixel_data.resize(s.pixel_data.size() - (static_cast<std::size_t>(-3 * width) & 3));
                    expect_pixels(decode_ok(build(s)), width, height,
                                  [&](int x, int y) { return black | value(x, y); });
                }
}

TEST(BmpDecode, ThirtyTwoBitsIgnoresAlpha)
{
    Layout s;
    s.width = 2;
    s.bpp = 32;
    // Two pixels stored as blue, green, red and an unused byte. That byte is 0 in one and 0x7F in
    // the other, and both pixels must still be opaque.
    s.pixel_data = {0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06, 0x7F};
    const auto image = decode_ok(build(s));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFF030201u, 0xFF060504u}));
}

TEST(BmpDecode, PixelOffsetBeyondThePaletteIsHonoured)
{
    Layout s;
    s.width = 2;
    // Moves the pixels from offset 54 to 61, with filler in between. Only the offset in the file
    // header tells where they start.
    s.gap = 7;
    s.pixel_data = {1, 2, 3, 4, 5, 6, 0, 0};
    EXPECT_EQ(decode_ok(build(s)).pixels, (std::vector<std::uint32_t>{0xFF030201u, 0xFF060504u}));
}

// RLE pictures, given row by row top first with one letter per pixel: a
// digit or letter is a palette index (hex), '.' a pixel the stream never set.
struct RleCase {
    const char* name;
    unsigned compression;
    int width;
    Bytes stream;
    std::vector<std::string> picture;
};

TEST(BmpDecode, RunLengthStreams)
{
    // The streams cover each escape: end of line, end of bitmap, delta and absolute run. In RLE8
    // an absolute run of 3 takes a fourth byte to stay even, while in RLE4 three pixels fit two
    // bytes and need none. The run cut off by the end announces 4 pixels and delivers 2, which are
    // kept.
    const std::vector<RleCase> cases = {
        {"RLE8 runs, absolute, delta, end of line",
         1,
         6,
         {3, 1, 0, 3, 2, 2, 3, 0, 0, 0,  // bottom row: run, odd absolute run with its pad byte, EOL
          0, 2, 2, 1,                    // delta: right 2, up 1, skipping the rest of row 1
          2, 0, 0, 0,                    // two of colour 0, EOL
          6, 3, 0, 1},                   // a full row, end of bitmap
         {"333333", "..00..", "......", "111223"}},
        {"RLE8 early end of bitmap", 1, 4, {4, 5, 0, 0, 2, 6, 0, 1}, {"....", "....", "66..", "5555"}},
        {"RLE8 stream without end marker", 1, 4, {4, 5, 0, 0, 2, 6}, {"....", "....", "66..", "5555"}},
        {"RLE8 absolute run cut off by the end", 1, 4, {0, 4, 7, 8}, {"....", "....", "....", "78.."}},
        {"RLE8 delta at the end", 1, 3, {0, 2, 1, 1, 1, 9, 0, 1}, {"...", "...", ".9.", "..."}},
        {"RLE4 runs and absolute runs",
         2,
         7,
         {4, 0x12, 0, 3, 0x34, 0x50, 0, 0,  // 1 2 1 2, then absolute 3 4 5 (two data bytes, no pad)
          0, 3, 0x56, 0x70, 4, 0x89,        // absolute 5 6 7, then 8 9 8 9
          0, 1},
         {"....", "....", "5678989", "1212345"}},
        {"RLE4 odd absolute run", 2, 3, {0, 3, 0xAB, 0xC0, 0, 1}, {"...", "...", "...", "ABC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int height = static_cast<int>(c.picture.size());
        Layout s;
        s.width = c.width;
        s.height = height;
        s.bpp = c.compression == 1 ? 8 : 4;
        s.compression = c.compression;
        // The streams use no index above 15, so this short palette is enough for 8 bits too.
        // Indices get colours other than black, so '0' and '.' can be told apart.
        for (unsigned i = 0; i < 16; ++i)
            s.palette.push_back(palette_colour(i));
        s.pixel_data = c.stream;
        expect_pixels(decode_ok(build(s)), c.width, height, [&](int x, int y) {
            const std::string& row = c.picture[static_cast<std::size_t>(y)];
            if (x >= static_cast<int>(row.size()) || row[x] == '.')
                return black;
            // Base 16 turns the letters of the odd RLE4 picture, ABC, into indices 10, 11 and 12.
            const unsigned i = static_cast<unsigned>(std::stoi(std::string(1, row[x]), nullptr, 16));
            return black | palette_colour(i);
        });
    }
}

// A short stream may describe a large image: deltas skip whole stretches.
TEST(BmpDecode, LargeRunLengthImageFromATinyStream)
{
    Layout s;
    s.width = 1024;
    s.height = 1024;
    s.bpp = 8;
    s.compression = 1;
    s.palette = {0x000000, 0xFF0000, 0x00FF00};
    // A delta can move at most 255 each way, so four of them are needed to get 965 columns right
    // and 965 rows up. The next run draws columns 969 to 976 there.
    s.pixel_data = {4, 1, 0, 2, 255, 255, 0, 2, 255, 255, 0, 2, 255, 255, 0, 2, 200, 200, 8, 2, 0, 0, 0, 1};
    ASSERT_EQ(s.pixel_data.size(), 24u);
    const auto image = decode_ok(build(s));
    ASSERT_EQ(image.pixels.size(), 1024u * 1024);
    // Turns a row counted from the bottom, as the stream does, into the image's top-first order.
    auto at = [&](int x, int file_row) { return image.pixels[static_cast<std::size_t>(1023 - file_row) * 1024 + x]; };
    EXPECT_EQ(at(3, 0), 0xFFFF0000u);
    EXPECT_EQ(at(4, 0), black);
    EXPECT_EQ(at(969, 965), 0xFF00FF00u);
    EXPECT_EQ(at(976, 965), 0xFF00FF00u);
    EXPECT_EQ(at(977, 965), black);

    // The same stream under a lower limit is refused by its size alone.
    bmp::Image refused;
    std::string reason;
    // Fails by 1024 pixels, one row. The stream has no part in it, as the text of the reason
    // confirms.
    EXPECT_FALSE(bmp::decode(build(s), refused, &reason, 1024 * 1023));
    EXPECT_EQ(reason, "image too large");
}

TEST(BmpDecode, LargestRequiredSizeLoads)
{
    Layout s;
    s.width = 8192;
    s.height = 8192;
    s.bpp = 1;
    s.palette = {0x000000, 0xFFFFFF};
    // One bit per pixel makes 1024 bytes a row and 8 MiB in all, which decode to 2^26 pixels. Only
    // every eighth pixel, starting with the first, is white.
    s.pixel_data.assign(8192u / 8 * 8192, 0x80);
    const auto image = decode_ok(build(s));
    ASSERT_EQ(image.pixels.size(), 8192u * 8192);
    EXPECT_EQ(image.pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(image.pixels[1], black);
    EXPECT_EQ(image.pixels.back(), black);
}

// What Qt 6.4's own reader makes of the same damaged bytes, observed when this
// table was written: it refuses most, but decodes a file with missing pixel
// data or a pixel offset outside the pixel data partly (rows it could not read
// are left as they were allocated). Our decoder refuses every one of them.
enum class Qt64 { rejects, decodes };

// A damaged file with the result expected from Qt. Bytes are stored ready made, so a case can hold
// a file that build alone would not produce.
struct Malformed {
    const char* name;
    Bytes file;
    Qt64 qt;
};

// Takes the layout by value, so the base used by the next case stays as it was, and builds the
// file only after the change.
Bytes with(Layout s, const std::function<void(Layout&)>& change)
{
    change(s);
    return build(s);
}

// Works on the finished bytes and adjusts nothing else, so the rest of the file contradicts the
// new value. Any size other than 4 writes 16 bits.
Bytes patched(Bytes file, std::size_t at, std::uint32_t value, int size = 4)
{
    if (size == 4)
        test::bmp::put32(file, at, value);
    else
        test::bmp::put16(file, at, value);
    return file;
}

std::vector<Malformed> malformed_files()
{
    Layout rgb;
    rgb.width = 4;
    rgb.height = 4;
    rgb.pixel_data.assign(48, 0x40);
    Layout rle;
    rle.width = 4;
    rle.height = 2;
    rle.bpp = 8;
    rle.compression = 1;
    rle.palette = {0xFF0000, 0x00FF00};
    const Bytes good = build(rgb);
    // A valid 32-bit file with its three masks after the header, at bytes 54 to 65. It serves to
    // cut the masks off in the middle.
    const Bytes fields = with(rgb, [](Layout& s) {
        s.bpp = 32;
        s.compression = 3;
        s.masks = {0xFF0000, 0xFF00, 0xFF};
        s.pixel_data.assign(64, 0x40);
    });
    // Each entry breaks one rule, so a refusal can be traced to that rule. The order follows the
    // file: signature and headers, sizes and depth, compression and masks, then pixel offset and
    // data, and last the run-length streams.
    return {
        {"empty", {}, Qt64::rejects},
        {"only the signature", {'B', 'M'}, Qt64::rejects},
        {"truncated file header", Bytes(good.begin(), good.begin() + 12), Qt64::rejects},
        {"truncated information header", Bytes(good.begin(), good.begin() + 40), Qt64::rejects},
        {"unknown header size", patched(good, 14, 20), Qt64::rejects},
        {"width 0", with(rgb, [](Layout& s) { s.width = 0; }), Qt64::rejects},
        {"height 0", with(rgb, [](Layout& s) { s.height = 0; }), Qt64::rejects},
        {"negative width", with(rgb, [](Layout& s) { s.width = -4; }), Qt64::rejects},
        {"7 bits per pixel", with(rgb, [](Layout& s) { s.bpp = 7; }), Qt64::rejects},
        {"0 bits per pixel", with(rgb, [](Layout& s) { s.bpp = 0; }), Qt64::rejects},
        {"unknown compression", with(rgb, [](Layout& s) { s.compression = 9; }), Qt64::rejects},
        {"JPEG compression", with(rgb, [](Layout& s) { s.compression = 4; }), Qt64::rejects},
        {"RLE8 at 24 bits", with(rgb, [](Layout& s) { s.compression = 1; }), Qt64::rejects},
        {"bit fields at 24 bits",
         with(rgb,
              [](Layout& s) {
                  s.compression = 3;
                  s.masks = {1, 2, 4};
              }),
         Qt64::rejects},
        {"bit fields cut off", Bytes(fields.begin(), fields.begin() + 62), Qt64::rejects},
        {"pixel offset past the end", patched(good, 10, 5000), Qt64::decodes},
        {"pixel offset inside the header", patched(good, 10, 30), Qt64::decodes},
        {"truncated pixel data", Bytes(good.begin(), good.end() - 13), Qt64::decodes},
        {"huge claim in a tiny file",
         with(rgb,
              [](Layout& s) {
                  // Needs 30,000,000,000 bytes at 24 bits, far past what 32-bit arithmetic can
                  // hold, against 48 in the file.
                  s.width = 100000;
                  s.height = 100000;
              }),
         Qt64::rejects},
        {"allowed size in a tiny file",
         with(rgb,
              [](Layout& s) {
                  // Here the claimed size is within the limit but the data is not there, so the
                  // length of the file has to be compared with the size before anything large is
                  // allocated.
                  s.width = 16384;
                  s.height = 16384;
              }),
         Qt64::rejects},
        {"RLE claim past the limit in a tiny stream",
         with(rle,
              [](Layout& s) {
                  // The stream is just an end marker, which is valid at other sizes. What remains
                  // wrong is the size, 16,384 pixels more than in the case above.
                  s.width = 16385;
                  s.height = 16384;
                  s.pixel_data = {0, 1};
              }),
         Qt64::rejects},
        {"RLE run past the row",
         with(rle,
              [](Layout& s) {
                  // The row holds four pixels and the run asks for five; it must be refused and
                  // not wrapped or cut. The same goes for the absolute run and the deltas below,
                  // and for a run placed above the second and last row.
                  s.pixel_data = {5, 1, 0, 1};
              }),
         Qt64::rejects},
        {"RLE absolute run past the row", with(rle, [](Layout& s) { s.pixel_data = {2, 1, 0, 3, 1, 1, 1, 0, 0, 1}; }),
         Qt64::rejects},
        {"RLE delta past the row", with(rle, [](Layout& s) { s.pixel_data = {0, 2, 5, 0, 1, 1}; }), Qt64::rejects},
        {"RLE delta past the top", with(rle, [](Layout& s) { s.pixel_data = {0, 2, 1, 2, 1, 1}; }), Qt64::rejects},
        {"RLE rows past the top", with(rle, [](Layout& s) { s.pixel_data = {4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1}; }),
         Qt64::rejects},
    };
}

TEST(BmpDecode, MalformedFilesAreRefusedQuickly)
{
    test::ScopedWorkDir dir;
    for (const auto& c : malformed_files()) {
        SCOPED_TRACE(c.name);
        bmp::Image image;
        // Old content that a refusal has to remove, so a caller who ignores the result doesn't go
        // on with a stale picture.
        image.width = 1;
        image.height = 1;
        image.pixels = {1};
        std::string reason;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(bmp::decode(c.file, image, &reason));
        // The time limit catches work that grows with the claimed size instead of the few bytes
        // present.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());

        const std::string path = dir.file("damaged.bmp");
        test::write_bytes(path, std::string(c.file.begin(), c.file.end()));
        platform::Bitmap bitmap;
        // Loading from disk reports the refusal as an exception, and the bitmap must not be left
        // half filled.
        EXPECT_THROW(bitmap.load(path), platform::RuntimeError);
        EXPECT_FALSE(bitmap.holds_image());

        // At Qt's own allocation limit, which loading other formats raises.
        const int limit = QImageReader::allocationLimit();
        // Set for this one read and restored straight after it, because Qt keeps one limit for all
        // its image readers.
        QImageReader::setAllocationLimit(256);
        const QImage qt = QImage::fromData(
            QByteArray(reinterpret_cast<const char*>(c.file.data()), static_cast<qsizetype>(c.file.size())), "BMP");
        QImageReader::setAllocationLimit(limit);
        // Compares Qt with the table, not with the decoder. The message tells a maintainer that
        // the table needs a look after a change of Qt version.
        EXPECT_EQ(qt.isNull(), c.qt == Qt64::rejects) << "Qt's reader changed its mind";
    }
}

}  // namespace
