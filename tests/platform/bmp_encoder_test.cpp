/*
 * Turns generated pixels into BMP files in memory and checks the bytes at fixed offsets, then
 * decodes the files and compares the result with the input. Because the offsets are spelled out
 * here, a layout mistake that encoder and decoder had in common would still fail. The files made
 * by a single call then serve as the reference for the encoders that hand out a file in pieces.
 * Pixels come from formulas, so a failure repeats exactly.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <string>
#include <vector>

#include "platform/image/bmp_decoder.h"
#include "platform/image/bmp_encoder.h"
#include "tests/platform/bmp_builder.h"

namespace {

using test::bmp::Bytes;
using test::bmp::pack_rows;
namespace bmp = platform::bmp;

// Full alpha with no colour: or-ed with 24 bits of colour it gives the opaque pixel that decoding
// a 24-bit file must return.
constexpr std::uint32_t black = 0xFF000000u;

// A failed decode is reported with the decoder's reason, but the caller goes on: gtest's ASSERT
// macros cannot be used in a function that returns a value.
bmp::Image decode_ok(const Bytes& file)
{
    bmp::Image image;
    std::string reason;
    EXPECT_TRUE(bmp::decode(file, image, &reason)) << reason;
    return image;
}

TEST(BmpEncode, SheetFileLayout)
{
    struct Case {
        int width, height;
        std::size_t stride;
    };
    // Rows of 3-byte pixels are rounded up to a multiple of four: 500 * 3 = 1500 fits as it is,
    // 501 * 3 = 1503 becomes 1504, and the 3 bytes of a single pixel become 4.
    for (const Case c : {Case{512, 512, 1536}, Case{500, 3, 1500}, Case{501, 3, 1504}, Case{1, 2, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height);
        // An odd factor is one-to-one modulo 2^24, so even the 262144 pixels of the largest case
        // all differ in colour and a misplaced pixel shows.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = black | static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
        const Bytes file = bmp::encode_24bit(c.width, c.height, pixels.data());
        const std::size_t image_size = c.stride * c.height;
        // The checks below index up to this size, so a file of another length has to end the test
        // here.
        ASSERT_EQ(file.size(), 54 + image_size);
        auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
        };
        auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8); };
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(u32(2), file.size());
        EXPECT_EQ(u32(6), 0u);
        // The pixels follow a 14-byte file header and a 40-byte info header: 14 + 40 = 54.
        EXPECT_EQ(u32(10), 54u);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ(u32(18), static_cast<std::uint32_t>(c.width));
        // A positive height declares the rows to be stored bottom up.
        EXPECT_EQ(u32(22), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(u16(26), 1u);
        EXPECT_EQ(u16(28), 24u);
        EXPECT_EQ(u32(30), 0u);
        EXPECT_EQ(u32(34), image_size);
        for (std::size_t at = 38; at < 54; at += 4)
            EXPECT_EQ(u32(at), 0u) << "at " << at;
        // The first stored row is the bottom one, blue first; padding is zero.
        const std::uint32_t bottom_left = pixels[static_cast<std::size_t>(c.height - 1) * c.width];
        EXPECT_EQ(file[54], bottom_left & 0xFF);
        EXPECT_EQ(file[55], (bottom_left >> 8) & 0xFF);
        EXPECT_EQ(file[56], (bottom_left >> 16) & 0xFF);
        // Widths 1 and 501 leave one padding byte a row; 512 and 500 leave none, so their inner
        // loop does not run.
        for (std::size_t r = 0; r < static_cast<std::size_t>(c.height); ++r)
            for (std::size_t i = static_cast<std::size_t>(c.width) * 3; i < c.stride; ++i)
                EXPECT_EQ(file[54 + r * c.stride + i], 0);

        // The file stores no alpha and begins with the bottom row, so equality with the input
        // needs the decoder to supply 0xFF and put the top row first again.
        const auto image = decode_ok(file);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels, pixels);
    }
}

TEST(BmpEncode, EveryPixelLandsInItsThreeBytes)
{
    // Widths around the groups of pixels the row loop packs at once.
    for (int width = 1; width <= 20; ++width) {
        SCOPED_TRACE(width);
        const int height = 3;
        // The factor has three different bytes, so swapped channels show: pixel (0, 0) is 0x0B0D11
        // and must be stored as 11 0D 11's neighbour 0B, blue first.
        const auto value = [width](int x, int y) {
            return static_cast<std::uint32_t>((y * width + x + 1) * 0x0B0D11) & 0xFFFFFF;
        };
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(0xFF000000u | value(x, y));
        const Bytes file = bmp::encode_24bit(width, height, pixels.data());
        // Taking the bytes from offset 54 on needs a file at least that long.
        ASSERT_GE(file.size(), 54u);
        EXPECT_EQ(Bytes(file.begin() + 54, file.end()), pack_rows(width, height, 24, false, value, 0));
    }
}

// 0xAARRGGBB pixels with every alpha, opaque ones among them.
std::vector<std::uint32_t> translucent_pixels(int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // Pixel 0 becomes 0, fully transparent black, and pixel 1 becomes 0x9E3779B1 ^ 0x01000000 =
    // 0x9F3779B1.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) ^ static_cast<std::uint32_t>(i << 24);
    return pixels;
}

TEST(BmpEncode, TranslucentSheetFileLayout)
{
    const int width = 5, height = 3;
    const std::vector<std::uint32_t> pixels = translucent_pixels(width, height);
    const Bytes file = bmp::encode_32bit(width, height, pixels.data());
    // Headers of 14 and 124 bytes, then four bytes a pixel. Such rows need no padding, so 5 x 3
    // pixels make 138 + 60 = 198 bytes.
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
    // Two 16-bit fields read as one number: one plane in the low half, 32 bits per pixel in the
    // high half.
    EXPECT_EQ(u32(26), 1u | 32u << 16);
    EXPECT_EQ(u32(30), 3u);  // bit fields
    EXPECT_EQ(u32(34), 4u * width * height);
    // The red, green, blue and alpha masks match 0xAARRGGBB, so a stored pixel read lowest byte
    // first equals the input pixel.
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
    // An unreadable file gives a null image, which the conversion passes on, so one check covers
    // both calls.
    ASSERT_FALSE(qt.isNull());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(qt.pixel(x, y), pixels[static_cast<std::size_t>(y) * width + x]) << x << ", " << y;
}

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
        // A piece of 53 bytes stops one short of the 54-byte header, and the largest buffer has
        // room for the whole file and 10 bytes more.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{53}, std::size_t{100},
                                        std::size_t{4096}, whole.size() + 10}) {
            SCOPED_TRACE(std::to_string(width) + " wide, pieces of " + std::to_string(piece));
            // An encoder remembers how far it has got, so each piece size needs a new one.
            bmp::Encoder24 encoder(width, height, pixels.data());
            Bytes joined;
            Bytes buffer(piece);
            // The returned count is 0 once the file is complete, which ends the loop. The last
            // piece may fill just part of the buffer, so n bytes are appended, not the whole
            // buffer.
            while (const std::size_t n = encoder.next(buffer))
                joined.insert(joined.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_EQ(joined, whole);
        }
    }
    // The 32-bit file: pieces that end inside the header, inside a pixel and inside a row.
    const std::vector<std::uint32_t> pixels = translucent_pixels(7, 5);
    const Bytes whole = bmp::encode_32bit(7, 5, pixels.data());
    // 137 and 139 end a byte before and after the 138-byte header; 29 is one more than a row of 7
    // * 4 = 28 bytes, so its ends drift through pixels and rows.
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
