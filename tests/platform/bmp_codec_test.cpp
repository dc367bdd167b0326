/*
 * Decodes bitmap files put together in memory and compares the pixels with values worked out here
 * by simpler means, then checks the encoders byte by byte. A typical decode test fills a Layout,
 * packs rows from a function of x and y, sends build's bytes through decode_ok and gives the same
 * function, turned into colours, to expect_pixels. Damaged files come from one table and go to the
 * decoder, to Bitmap::load and to Qt's reader. The encoder tests read header fields at fixed
 * offsets, decode the result again and check that output fetched in pieces joins to the same file.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bmp_codec.h"
#include "platform/runtime_error.h"
#include "support/program.h"
#include "tests/platform/bmp_builder.h"

namespace {

using test::bmp::build;
using test::bmp::Bytes;
using test::bmp::Layout;
using test::bmp::pack_rows;
namespace bmp = platform::bmp;

// Doubles as the alpha byte ORed onto 24-bit colours. It is also the expected value of a pixel
// whose index lies past the palette or that a run-length stream never sets.
constexpr std::uint32_t black = 0xFF000000u;

// Gives each index from 0 to 255 its own colour, since the odd factor 37 makes red alone different
// for each; from 256 on the colours repeat. Index 0 is 0x0B07C8 and index 1 is 0x3062FD. No index
// gives 0x000000, so a palette pixel can't be mistaken for an unset one, not even with index 0.
std::uint32_t palette_colour(unsigned i)
{
    return (((i * 37 + 11) & 255) << 16) | (((i * 91 + 7) & 255) << 8) | ((i * 53 + 200) & 255);
}

// A channel of a bit-field pixel, scaled to 0..255.
std::uint32_t channel(std::uint32_t px, std::uint32_t mask)
{
    // An empty mask has no lowest set bit, so the loop below would never find one. Such a channel
    // counts as 0.
    if (mask == 0)
        return 0;
    // The position of the mask's lowest set bit. For 0x07E0 it is 5, which leaves 63 as the
    // channel's largest value.
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const double max = mask >> shift;
    // Rounds to the nearest value rather than down: 3 of 31 is 24.7 and becomes 25. The division
    // is done in double, so a 16-bit channel with maximum 65535 doesn't overflow when multiplied
    // by 255.
    return static_cast<std::uint32_t>(std::lround(((px & mask) >> shift) * 255.0 / max));
}

// Builds the expected 0xAARRGGBB pixel from a raw file value by scaling each channel on its own, a
// slow but plain reference for the decoder. Leaving out the alpha mask, or passing 0, makes the
// pixel opaque instead of transparent.
std::uint32_t from_masks(std::uint32_t px, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 0)
{
    // With mask 0xC0000000 alpha has two bits, so its four values become 0, 85, 170 and 255.
    const std::uint32_t alpha = a == 0 ? black : channel(px, a) << 24;
    return alpha | (channel(px, r) << 16) | (channel(px, g) << 8) | channel(px, b);
}

// Decodes a file that must be accepted and shows the decoder's reason if it is not. A failure is
// recorded but doesn't end the test: ASSERT_TRUE can't be used in a function that returns a value.
// The size checks in expect_pixels then stop an unusable image from being indexed.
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
    // These three must hold before the loop indexes the pixels. ASSERT_EQ leaves only this
    // function, so the calling test goes on with its next case.
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(width) * height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t got = image.pixels[static_cast<std::size_t>(y) * width + x];
            // The counter rises only on a mismatch, because && skips it for equal pixels. From the
            // fourth mismatch on nothing is printed, but the test has already failed by then.
            if (got != expected(x, y) && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " != " << expected(x, y);
        }
}

// Runs palette images through the header sizes, depths, palette lengths and row orders below. For
// 12 and 16 byte headers build writes no colour count, so the distance to the pixel offset is all
// that shows how long the palette is.
TEST(BmpDecode, IndexedEveryHeaderDepthAndPaletteSize)
{
    enum class Palette { full, short_one, oversized };
    // With 13 pixels a row ends in the middle of a byte at 1, 2 and 4 bits (13, 26 and 52 bits),
    // so the decoder has to stop inside the last byte.
    const int width = 13, height = 3;
    for (unsigned header : {12u, 16u, 40u, 64u, 124u})
        for (unsigned bpp : {1u, 2u, 4u, 8u})
            for (Palette kind : {Palette::full, Palette::short_one, Palette::oversized})
                for (bool top_down : {false, true}) {
                    // The height in this header is an unsigned 16-bit field. A height of -3 would
                    // be written as 65533, so rows can't be marked top first.
                    if (header == 12 && top_down)
                        continue;
                    SCOPED_TRACE("header " + std::to_string(header) + ", bpp " + std::to_string(bpp) + ", palette " +
                                 std::to_string(static_cast<int>(kind)) + (top_down ? ", top-down" : ""));
                    // At 4 bits the three kinds have 16, 8 and 19 entries. At 1 bit the short
                    // palette has a single entry, so index 1 has no colour.
                    const unsigned full = 1u << bpp;
                    const unsigned count = kind == Palette::full        ? full
                                           : kind == Palette::short_one ? std::max(1u, full / 2)
                                                                        : full + 3;
                    Layout s;
                    s.header_size = header;
                    s.width = width;
                    s.height = top_down ? -height : height;
                    s.bpp = bpp;
                    // Zero stands for the full palette of the depth, as the format defines it, so
                    // the full case also tests that default.
                    s.colours_used = kind == Palette::full ? 0 : count;
                    for (unsigned i = 0; i < count; ++i)
                        s.palette.push_back(palette_colour(i));
                    // Used twice, to pack the file and to work out the expected colour, so both
                    // sides agree on the index. The modulo keeps it within bpp bits.
                    auto index = [&](int x, int y) { return static_cast<unsigned>(x * 5 + y * 3) % full; };
                    s.pixel_data = pack_rows(width, height, bpp, top_down, index);
                    expect_pixels(decode_ok(build(s)), width, height, [&](int x, int y) {
                        const unsigned i = index(x, y);
                        // An index without an entry must decode to black and not be an error. At 4
                        // bits with 8 entries, pixel (2, 0) has index 10 and is black.
                        return i < count ? black | palette_colour(i) : black;
                    });
                }
}

// One pixel format: how the file states its masks and how the decoder should read them. The two
// differ where masks in the file must be ignored or alpha is dropped.
struct FieldCase {
    const char* name;
    unsigned header;
    unsigned bpp;
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;     // as written in the file
    // A fourth entry means the image must report alpha; with three, the pixels must come out
    // opaque.
    std::vector<std::uint32_t> expected;  // R, G, B (, A) masks the pixels should be read with
};

// Checks which masks win for each mix of header size, depth and compression. Each case runs in
// both row orders, and the image's alpha flag is compared as well as its pixels.
TEST(BmpDecode, SixteenAndThirtyTwoBitsWithAndWithoutBitFields)
{
    const std::vector<std::uint32_t> m565 = {0xF800, 0x07E0, 0x001F};
    // These are also the default masks without bit fields: 5-5-5 at 16 bits and, below, 8-8-8 at
    // 32 bits.
    const std::vector<std::uint32_t> m555 = {0x7C00, 0x03E0, 0x001F};
    const std::vector<std::uint32_t> m888 = {0xFF0000, 0xFF00, 0xFF};
    // With compression 0 the masks in a large header don't count, so the defaults apply. With 3 or
    // 6 they do: inside the header from 52 bytes on, after it for 40. At 16 bits an alpha mask is
    // accepted but the pixels stay opaque; at 32 bits it is used unless it is zero. A one-bit
    // channel can only be 0 or 255, and a channel with an empty mask is 0.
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
        {"32 sixteen-bit channel", 52, 32, 3, {0xFFFF0000, 0xFF00, 0xFF}, {0xFFFF0000, 0xFF00, 0xFF}},
    };
    // Seven 16-bit pixels take 14 bytes, so those rows carry two padding bytes; 32-bit rows have
    // none.
    const int width = 7, height = 3;
    for (const auto& c : cases)
        for (bool top_down : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (top_down ? ", top-down" : ""));
            auto value = [&](int x, int y) -> std::uint32_t {
                if (x == 0 && y == 0)
                    return 0xFFFFFFFFu;  // full intensity everywhere
                // The unsigned multiplication wraps and scatters bits over the whole word. At 16
                // bits the upper half is taken, where neighbouring values of x differ most.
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
            EXPECT_EQ(image.alpha, e.size() > 3);
            expect_pixels(image, width, height, [&](int x, int y) {
                // pack_rows stores only the low two bytes of a 16-bit pixel, so the expectation is
                // cut to the same bits. Pixel (0, 0) needs this, as value gives it 32 set bits at
                // either depth.
                return from_masks(value(x, y) & (c.bpp == 16 ? 0xFFFF : 0xFFFFFFFF), e[0], e[1], e[2],
                                  e.size() > 3 ? e[3] : 0);
            });
        }
}

// Uses 90000 pixels, more than the 65536 values a 16-bit pixel can have, and must give the same
// colours as the small images above.
TEST(BmpDecode, LargeSixteenBitImagesDecodeAlike)
{
    // Large 16-bit images go through a table of all 65536 values.
    const int width = 300, height = 300;
    // Pixel (1, 0) is 431, or 0x01AF. Under the masks below that is red 0, green 3 of 31 and blue
    // 47 of 127, which scale to 0, 25 and 94.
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

// Fixes exact results by hand, so an error shared by channel and the decoder would show up here.
TEST(BmpDecode, ShortChannelsReachFullIntensity)
{
    // 5-5-5 white is 255, not 248; blue 16 of 31 is 132.
    Layout s;
    s.width = 3;
    s.bpp = 16;
    s.pixel_data = pack_rows(3, 1, 16, false, [](int x, int) -> std::uint32_t {
        // 0x4000 is red 16 of 31, the counterpart of the blue value before it. Both scale to
        // 131.6, and rounding up gives the 0x84 expected below; cutting off would give 0x83.
        return x == 0 ? 0x7FFF : x == 1 ? 0x0010 : 0x4000;
    });
    const auto image = decode_ok(build(s));
    ASSERT_EQ(image.pixels.size(), 3u);
    EXPECT_EQ(image.pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(image.pixels[1], 0xFF000084u);
    EXPECT_EQ(image.pixels[2], 0xFF840000u);
}

// Widths 1 to 5 need 1, 2, 3, 0 and 1 padding bytes, so each possible amount occurs. The padding
// is 0xFF, which would show up as bright pixels if a row were started too early.
TEST(BmpDecode, TwentyFourBitsEveryPaddingAndRowOrder)
{
    for (unsigned header : {12u, 16u, 40u, 124u})
        for (int width = 1; width <= 5; ++width)
            for (bool top_down : {false, true}) {
                if (header == 12 && top_down)
                    continue;
                SCOPED_TRACE("header " + std::to_string(header) + ", width " + std::to_string(width) +
                             (top_down ? ", top-down" : ""));
                const int height = 4;
                // Red, green and blue grow by 1, 3 and 5 per column, and no channel carries into
                // the next at these sizes. A swapped channel or a shifted pixel therefore gives a
                // different colour.
                auto value = [](int x, int y) {
                    return static_cast<std::uint32_t>(x * 0x10305 + y * 0x302010 + 0x0A0B0C) & 0xFFFFFF;
                };
                Layout s;
                s.header_size = header;
                s.width = width;
                s.height = top_down ? -height : height;
                s.pixel_data = pack_rows(width, height, 24, top_down, value, 0xFF);
                expect_pixels(decode_ok(build(s)), width, height, [&](int x, int y) { return black | value(x, y); });
            }
}

TEST(BmpDecode, ThirtyTwoBitsIgnoresAlpha)
{
    Layout s;
    s.width = 2;
    s.bpp = 32;
    // Blue comes first, so 01 02 03 is 0x030201. The fourth bytes differ, 0x00 and 0x7F, and
    // neither may reach the result: a plain 32-bit file decodes as opaque.
    s.pixel_data = {0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06, 0x7F};
    const auto image = decode_ok(build(s));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFF030201u, 0xFF060504u}));
}

TEST(BmpDecode, PixelOffsetBeyondThePaletteIsHonoured)
{
    Layout s;
    s.width = 2;
    // The pixels start at 14 + 40 + 7 = 61. A decoder that assumed they follow the header at 54
    // would read the 0xEE filler that build puts into the gap.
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
    // The number of strings is the image height. A string may be shorter than the width; the
    // pixels beyond its end count as never set.
    std::vector<std::string> picture;
};

TEST(BmpDecode, RunLengthStreams)
{
    // After a delta, x and the row both move on from where they were: in the fifth stream 1 right
    // and 1 up lead from the corner to column 1 of the second row, where the 9 goes. A stream may
    // stop without an end marker, even inside an absolute run, and what was drawn until then
    // counts. In RLE4 a run alternates the two halves of its byte, so 4, 0x12 draws 1 2 1 2.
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
        // Sixteen entries cover each hex digit a picture can use. The colour count stays 0, which
        // for 8 bits means 256, so the decoder must also accept a palette that ends earlier at the
        // pixel offset.
        for (unsigned i = 0; i < 16; ++i)
            s.palette.push_back(palette_colour(i));
        s.pixel_data = c.stream;
        expect_pixels(decode_ok(build(s)), c.width, height, [&](int x, int y) {
            const std::string& row = c.picture[static_cast<std::size_t>(y)];
            // The length is tested first, so the short "...." rows of wider pictures are never
            // indexed past their end.
            if (x >= static_cast<int>(row.size()) || row[x] == '.')
                return black;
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
    // Four pixels of colour 1 leave x at 4. The deltas add 255 + 255 + 255 + 200 = 965 in both
    // directions, so the run of eight starts at column 969 of row 965 and ends at column 976.
    s.pixel_data = {4, 1, 0, 2, 255, 255, 0, 2, 255, 255, 0, 2, 255, 255, 0, 2, 200, 200, 8, 2, 0, 0, 0, 1};
    ASSERT_EQ(s.pixel_data.size(), 24u);
    const auto image = decode_ok(build(s));
    ASSERT_EQ(image.pixels.size(), 1024u * 1024);
    // Rows in the stream count from the bottom, those in the image from the top, so file row 965
    // is image row 58.
    auto at = [&](int x, int file_row) { return image.pixels[static_cast<std::size_t>(1023 - file_row) * 1024 + x]; };
    EXPECT_EQ(at(3, 0), 0xFFFF0000u);
    EXPECT_EQ(at(4, 0), black);
    EXPECT_EQ(at(969, 965), 0xFF00FF00u);
    EXPECT_EQ(at(976, 965), 0xFF00FF00u);
    EXPECT_EQ(at(977, 965), black);

    // The same stream under a lower limit is refused by its size alone.
    bmp::Image refused;
    std::string reason;
    // The limit is one row short of the 1024 x 1024 pixels in the header. The exact reason shows
    // that the size was refused and not the stream, which has just decoded.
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
    // A row is 1024 bytes and needs no padding. Each byte 0x80 sets just its highest bit, the
    // leftmost of eight pixels, so pixel 0 is white while pixel 1 and the last one are black.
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

struct Malformed {
    const char* name;
    Bytes file;
    // Describes only what Qt's reader does with the bytes; the decoder has to refuse the file in
    // either case.
    Qt64 qt;
};

// Changes its own copy of the layout, so one base serves many cases. As the file is built
// afterwards, the sizes and offsets that build derives fit the change, and only the chosen fault
// remains.
Bytes with(Layout s, const std::function<void(Layout&)>& change)
{
    change(s);
    return build(s);
}

// Overwrites a field in a finished file and leaves the rest as it was, for faults that build can't
// produce, such as a wrong pixel offset. The position must lie inside the file, since the put
// functions don't check it.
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
    // Four 24-bit pixels fill 12 bytes without padding, so 48 bytes are exactly four rows and the
    // good file is 102 bytes long.
    rgb.pixel_data.assign(48, 0x40);
    Layout rle;
    rle.width = 4;
    rle.height = 2;
    rle.bpp = 8;
    rle.compression = 1;
    rle.palette = {0xFF0000, 0x00FF00};
    const Bytes good = build(rgb);
    const Bytes fields = with(rgb, [](Layout& s) {
        s.bpp = 32;
        s.compression = 3;
        s.masks = {0xFF0000, 0xFF00, 0xFF};
        s.pixel_data.assign(64, 0x40);
    });
    // The cuts fall at chosen places: 12 is inside the 14-byte file header, 40 inside the
    // information header that ends at 54, and 62 after two of the three masks. Taking 13 bytes off
    // the end removes a whole row and one byte more. Of the patched offsets, 5000 lies past the
    // 102 bytes and 30 inside the header.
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
                  // The product is 10,000,000,000 pixels, which doesn't fit in 32 bits. A wrapped
                  // count could look small enough to pass.
                  s.width = 100000;
                  s.height = 100000;
              }),
         Qt64::rejects},
        {"allowed size in a tiny file",
         with(rgb,
              [](Layout& s) {
                  // These are 2^28 pixels, which would need 805,306,368 bytes at 24 bits. The file
                  // has 48, so it must be refused for its missing data before memory is set aside
                  // for the image.
                  s.width = 16384;
                  s.height = 16384;
              }),
         Qt64::rejects},
        {"RLE claim past the limit in a tiny stream",
         with(rle,
              [](Layout& s) {
                  // One column more than the case above. A short run-length stream is valid for a
                  // large image, so missing data can't be the ground here and the pixel limit has
                  // to refuse it.
                  s.width = 16385;
                  s.height = 16384;
                  s.pixel_data = {0, 1};
              }),
         Qt64::rejects},
        {"RLE run past the row",
         with(rle,
              [](Layout& s) {
                  // Five pixels don't fit a row of four. The streams below go wrong in the same
                  // spirit: 2 + 3 pixels in one row, a delta of 5 columns, a delta of 2 rows from
                  // the first of two, and a third row of pixels.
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
        // The image starts out filled, so the checks below prove that a refused file clears it and
        // doesn't just leave an empty image untouched.
        image.width = 1;
        image.height = 1;
        image.pixels = {1};
        std::string reason;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(bmp::decode(c.file, image, &reason));
        // A decoder that allocated or looped by the claimed size, before comparing it with the
        // data, would take longer than this for the huge cases.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());

        const std::string path = dir.file("damaged.bmp");
        test::write_bytes(path, std::string(c.file.begin(), c.file.end()));
        platform::Bitmap bitmap;
        // The same bytes from a file on disk must end in an exception and leave the bitmap without
        // an image.
        EXPECT_THROW(bitmap.load(path), platform::RuntimeError);
        EXPECT_FALSE(bitmap.holds_image());

        // At Qt's own allocation limit, which loading other formats raises.
        const int limit = QImageReader::allocationLimit();
        // The limit is in megabytes and holds for the whole process, so the old value is put back
        // right after the one read. At 256 Qt refuses 16384 x 16384 at three or more bytes per
        // pixel.
        QImageReader::setAllocationLimit(256);
        const QImage qt = QImage::fromData(
            QByteArray(reinterpret_cast<const char*>(c.file.data()), static_cast<qsizetype>(c.file.size())), "BMP");
        QImageReader::setAllocationLimit(limit);
        // A failure here points to a Qt version that behaves differently, not to a fault in the
        // decoder.
        EXPECT_EQ(qt.isNull(), c.qt == Qt64::rejects) << "Qt's reader changed its mind";
    }
}

// Checks each header field of the 24-bit file at its fixed offset, then the row order and padding,
// and finally decodes the file back to the same pixels.
TEST(BmpEncode, SheetFileLayout)
{
    struct Case {
        int width, height;
        // Three bytes per pixel rounded up to a multiple of 4: 501 pixels are 1503 bytes and take
        // 1504, while 500 pixels are 1500 and need no padding.
        std::size_t stride;
    };
    for (const Case c : {Case{512, 512, 1536}, Case{500, 3, 1500}, Case{501, 3, 1504}, Case{1, 2, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height);
        // The pixels are opaque because a 24-bit file has no room for alpha and decodes as opaque.
        // Other values would fail the comparison at the end.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = black | static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
        const Bytes file = bmp::encode_24bit(c.width, c.height, pixels.data());
        const std::size_t image_size = c.stride * c.height;
        ASSERT_EQ(file.size(), 54 + image_size);
        auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
        };
        auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8); };
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(u32(2), file.size());
        EXPECT_EQ(u32(6), 0u);
        EXPECT_EQ(u32(10), 54u);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ(u32(18), static_cast<std::uint32_t>(c.width));
        // The height is stored as a positive number, which tells readers that the bottom row comes
        // first.
        EXPECT_EQ(u32(22), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(u16(26), 1u);
        EXPECT_EQ(u16(28), 24u);
        EXPECT_EQ(u32(30), 0u);
        EXPECT_EQ(u32(34), image_size);
        // The last four header fields: two resolutions and two colour counts, which may be zero.
        for (std::size_t at = 38; at < 54; at += 4)
            EXPECT_EQ(u32(at), 0u) << "at " << at;
        // The first stored row is the bottom one, blue first; padding is zero.
        const std::uint32_t bottom_left = pixels[static_cast<std::size_t>(c.height - 1) * c.width];
        EXPECT_EQ(file[54], bottom_left & 0xFF);
        EXPECT_EQ(file[55], (bottom_left >> 8) & 0xFF);
        EXPECT_EQ(file[56], (bottom_left >> 16) & 0xFF);
        for (std::size_t r = 0; r < static_cast<std::size_t>(c.height); ++r)
            for (std::size_t i = static_cast<std::size_t>(c.width) * 3; i < c.stride; ++i)
                EXPECT_EQ(file[54 + r * c.stride + i], 0);

        const auto image = decode_ok(file);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels, pixels);
    }
}

// 0xAARRGGBB pixels with every alpha, opaque ones among them.
std::vector<std::uint32_t> translucent_pixels(int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // The shifted index changes only the top byte, so neighbouring pixels differ in alpha too.
    // Pixel 0 is 0x00000000, fully transparent, and pixel 1 is 0x9F3779B1.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) ^ static_cast<std::uint32_t>(i << 24);
    return pixels;
}

// Alpha needs the 124-byte header with its four masks, so the pixels start at 14 + 124 = 138. Rows
// of 4-byte pixels need no padding, which makes this file 198 bytes long.
TEST(BmpEncode, TranslucentSheetFileLayout)
{
    const int width = 5, height = 3;
    const std::vector<std::uint32_t> pixels = translucent_pixels(width, height);
    const Bytes file = bmp::encode_32bit(width, height, pixels.data());
    ASSERT_EQ(file.size(), 138u + 4 * width * height);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(2), file.size());
    EXPECT_EQ(u32(10), 138u);
    EXPECT_EQ(u32(14), 124u);
    EXPECT_EQ(u32(18), 5u);
    EXPECT_EQ(u32(22), 3u);
    // Reads two 16-bit fields at once: one plane in the low half and 32 bits per pixel in the high
    // half.
    EXPECT_EQ(u32(26), 1u | 32u << 16);
    EXPECT_EQ(u32(30), 3u);  // bit fields
    EXPECT_EQ(u32(34), 4u * width * height);
    // The masks for red, green, blue and alpha stand 40 bytes into the information header, at 14 +
    // 40 = 54, and follow each other in that order.
    EXPECT_EQ(u32(54), 0x00FF0000u);
    EXPECT_EQ(u32(58), 0x0000FF00u);
    EXPECT_EQ(u32(62), 0x000000FFu);
    EXPECT_EQ(u32(66), 0xFF000000u);
    EXPECT_EQ(u32(138), pixels[2 * width]) << "the bottom row first";

    const auto image = decode_ok(file);
    EXPECT_TRUE(image.alpha);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.pixels, pixels);

    // Other readers see the same alpha and colours.
    const QImage qt =
        QImage::fromData(QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())))
            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(qt.isNull());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(qt.pixel(x, y), pixels[static_cast<std::size_t>(y) * width + x]) << x << ", " << y;
}

// The encoders must carry on exactly where the last buffer ended, wherever that was. The files
// compared against come from the one-call functions whose layout the tests above check.
TEST(BmpEncode, PiecesOfAnySizeMakeTheSameFile)
{
    // Widths with and without padding, and with a tail of fewer than four
    // pixels; buffers smaller than the header, than a row, and larger.
    for (const int width : {1, 5, 7, 64, 501}) {
        const int height = 9;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = black | static_cast<std::uint32_t>((i * 40503u) & 0xFFFFFF);
        const Bytes whole = bmp::encode_24bit(width, height, pixels.data());
        // 53 is one byte short of the 54-byte header, so the second piece starts with the header's
        // last byte. The last size holds the whole file with room to spare, and next must then
        // report only the bytes it wrote.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{53}, std::size_t{100},
                                        std::size_t{4096}, whole.size() + 10}) {
            SCOPED_TRACE(std::to_string(width) + " wide, pieces of " + std::to_string(piece));
            bmp::Encoder24 encoder(width, height, pixels.data());
            Bytes joined;
            Bytes buffer(piece);
            // next returns how many bytes it put into the buffer and 0 once the file is complete,
            // which ends the loop. The last piece may be shorter than the buffer, so only n bytes
            // are taken.
            while (const std::size_t n = encoder.next(buffer))
                joined.insert(joined.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_EQ(joined, whole);
        }
    }
    // The 32-bit file: pieces that end inside the header, inside a pixel and inside a row.
    const std::vector<std::uint32_t> pixels = translucent_pixels(7, 5);
    const Bytes whole = bmp::encode_32bit(7, 5, pixels.data());
    // 137 and 139 end one byte before and after the end of the 138-byte header, the latter inside
    // the first pixel. 29 is one more than a row of 28 bytes, so the cuts move through the pixels.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{137}, std::size_t{139}, std::size_t{29}, whole.size() + 10}) {
        SCOPED_TRACE("32-bit, pieces of " + std::to_string(piece));
        bmp::Encoder32 encoder(7, 5, pixels.data());
        Bytes joined;
        Bytes buffer(piece);
        while (const std::size_t n = encoder.next(buffer))
            joined.insert(joined.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(joined, whole);
    }
}

}  // namespace
