/*
 * Encodes generated pixel buffers to PNG in memory and checks the bytes in two ways. Files are
 * decoded with Qt's reader and compared pixel by pixel with the source, and files made in small
 * pieces or on several threads are compared byte for byte with a plain encode. A few header bytes
 * are also checked at fixed offsets.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/image/png_encoder.h"

namespace {

// What the toolkit's reader, which checks every chunk's checksum, makes of a file.
QImage read(const std::vector<std::uint8_t>& file)
{
    // A file the reader rejects gives a null image of width 0, which the callers' size assertions
    // catch before any pixel is looked up.
    return QImage::fromData(QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())),
                            "PNG")
        .convertToFormat(QImage::Format_ARGB32);
}

TEST(PngEncoder, FilesReadBackPixelForPixel)
{
    // Noise does not compress: the large case spans several data chunks.
    struct Case {
        int width, height;
        bool alpha;
    };
    std::mt19937 random(27);
    for (const Case c :
         {Case{1, 1, false}, Case{33, 7, true}, Case{600, 300, false}, Case{600, 300, true}, Case{1000, 700, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.alpha ? " alpha" : ""));
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height);
        // Without alpha the file holds no alpha bytes and reads back as opaque, so the source
        // pixels must be opaque too or the comparison would fail.
        for (std::uint32_t& p : pixels)
            p = c.alpha ? static_cast<std::uint32_t>(random()) : (static_cast<std::uint32_t>(random()) | 0xFF000000u);
        const std::vector<std::uint8_t> file = platform::png::encode(c.width, c.height, pixels.data(), c.alpha);
        // Byte 25 follows the 8-byte signature, 4 bytes each of chunk length, type, width and
        // height, and the bit depth: 8 + 16 + 1. Type 6 is colour with alpha, 2 colour alone.
        EXPECT_EQ(file[25], c.alpha ? 6 : 2) << "colour type";
        const QImage image = read(file);
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (image.pixel(x, y) != pixels[static_cast<std::size_t>(y) * c.width + x] && ++wrong <= 3)
                    ADD_FAILURE() << x << ", " << y;
    }
}

TEST(PngEncoder, PiecesOfAnySizeMakeTheSameFile)
{
    std::vector<std::uint32_t> pixels(64 * 48);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    const std::vector<std::uint8_t> whole = platform::png::encode(64, 48, pixels.data(), false);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        platform::png::Encoder encoder(64, 48, pixels.data(), false);
        std::vector<std::uint8_t> file, buffer(piece);
        // A return of 0 ends the file. The last piece may fill only part of the buffer, so just
        // the first n bytes are appended.
        while (const std::size_t n = encoder.next(buffer))
            file.insert(file.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(file, whole);
        EXPECT_EQ(encoder.rows_done(), 48);
    }
}

TEST(PngEncoder, StripsMakeTheSameFileOnAnyNumberOfThreads)
{
    // Several strips of rows: tiles that repeat both ways, as on a sheet.
    constexpr int w = 900, h = 1000;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * w + x] =
                0xFF000000u |
                static_cast<std::uint32_t>(((x % 32) * 7919 + (y % 32) * 104729 + (x / 32 ^ y / 32)) & 0xFFFFFF);
    const std::vector<std::uint8_t> one = platform::png::encode(w, h, pixels.data(), false, 1);
    EXPECT_EQ(platform::png::encode(w, h, pixels.data(), false, 8), one);
    // The strips' layout is noted after the header, and more than one strip was made.
    ASSERT_GT(one.size(), 53u);
    // The signature and header chunk take 8 + 25 = 33 bytes; the next chunk's length takes 4 more,
    // so its type starts at 37 and its data at 41.
    EXPECT_EQ(std::string(one.begin() + 37, one.begin() + 41), "stRP");
    // A big-endian count, 7 bytes into the chunk's data.
    const unsigned strips = one[48] << 24 | one[49] << 16 | one[50] << 8 | one[51];
    EXPECT_GE(strips, 3u);
    const QImage image = read(one);
    ASSERT_EQ(image.width(), w);
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 13)
            ASSERT_EQ(image.pixel(x, y), pixels[static_cast<std::size_t>(y) * w + x]) << x << ", " << y;
}

}  // namespace
