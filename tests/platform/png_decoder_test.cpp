#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/png_decoder.h"
#include "platform/image/png_encoder.h"
#include "platform/runtime_error.h"
#include "support/program.h"

namespace {

namespace png = platform::png;

std::vector<std::uint8_t> bytes_of(const std::string& path)
{
    const std::string s = test::read_bytes(path);
    return {s.begin(), s.end()};
}

// The fixtures, written at build time by a script that works out each
// file's pixels from its samples by itself, with no PNG reader.
class PngFixtures : public ::testing::Test {
protected:
    static QStringList names(const char* pattern)
    {
        return QDir(QUILLOX_PNG_FIXTURES).entryList({pattern}, QDir::Files, QDir::Name);
    }
    static std::string file(const QString& name) { return QUILLOX_PNG_FIXTURES "/" + name.toStdString(); }
};

TEST_F(PngFixtures, EveryLayoutDecodesToTheWorkedOutPixels)
{
    // 16-bit RGB and grey with a transparent colour (matched at 16 bits, then
    // rounded), palettes with partial transparency, 1/2/4-bit grey with a
    // transparent level, interlaced files, every filter type, many chunks.
    const QStringList wants = names("*.want");
    ASSERT_GE(wants.size(), 20);
    for (const QString& want_name : wants) {
        const QString base = want_name.chopped(5);
        SCOPED_TRACE(base.toStdString());
        const std::vector<std::uint8_t> want = bytes_of(file(want_name));
        ASSERT_GE(want.size(), 12u);
        std::uint32_t head[3];
        std::memcpy(head, want.data(), 12);
        std::vector<std::uint32_t> pixels((want.size() - 12) / 4);
        std::memcpy(pixels.data(), want.data() + 12, pixels.size() * 4);

        png::Image image;
        std::string reason;
        ASSERT_TRUE(png::decode(bytes_of(file(base + ".png")), image, &reason)) << reason;
        EXPECT_EQ(image.width, static_cast<int>(head[0]));
        EXPECT_EQ(image.height, static_cast<int>(head[1]));
        EXPECT_EQ(image.alpha, head[2] != 0);
        ASSERT_EQ(image.pixels.size(), pixels.size());
        int wrong = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (image.pixels[i] != pixels[i] && ++wrong <= 4)
                ADD_FAILURE() << "pixel " << i % head[0] << ", " << i / head[0] << ": " << std::hex << image.pixels[i]
                              << " instead of " << pixels[i];
    }
}

TEST_F(PngFixtures, DamagedOrInexactFilesAreRefusedAndLeaveNothing)
{
    const QStringList bad = names("*.bad.png");
    ASSERT_GE(bad.size(), 10);
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        png::Image image;
        image.width = 5;
        std::string reason;
        EXPECT_FALSE(png::decode(bytes_of(file(name)), image, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
        if (name.startsWith("huge")) {
            EXPECT_EQ(reason, "image too large");
        }
    }
}

TEST_F(PngFixtures, BitmapLoadsTheFileAndSavesItBackExactly)
{
    // As an edit sheet: the transparent colour of a 16-bit file comes through
    // the load and a PNG save unchanged.
    platform::Bitmap sheet;
    sheet.load(file("rgb16_trns.png"));
    EXPECT_TRUE(sheet.has_transparent_pixel());
    const std::vector<std::uint8_t> want = bytes_of(file("rgb16_trns.want"));
    std::vector<std::uint32_t> pixels((want.size() - 12) / 4);
    std::memcpy(pixels.data(), want.data() + 12, pixels.size() * 4);
    ASSERT_EQ(sheet.width(), 13);
    for (int i = 0; i < 13 * 5; ++i)
        ASSERT_EQ(sheet.pixel(i % 13, i / 13), pixels[static_cast<std::size_t>(i)]) << i;
    const test::ScopedWorkDir dir;
    const std::string saved = dir.file("saved.png");
    sheet.save(saved);
    platform::Bitmap again;
    again.load(saved);
    for (int i = 0; i < 13 * 5; ++i)
        ASSERT_EQ(again.pixel(i % 13, i / 13), pixels[static_cast<std::size_t>(i)]) << i;

    // An opaque file stays known opaque; a damaged one is a load failure.
    platform::Bitmap opaque;
    opaque.load(file("rgb8_gamma_text.png"));
    EXPECT_FALSE(opaque.has_transparent_pixel());
    platform::Bitmap damaged;
    EXPECT_THROW(damaged.load(file("idat_crc.bad.png")), platform::RuntimeError);
}

TEST(PngDecoder, OurOwnFilesReadBackAndGiveTheirBytesBack)
{
    // Several strips, decoded at once, each giving its bytes back when done:
    // ranges that do not overlap, inside the file, nearly all of it.
    constexpr int w = 1500, h = 1200;
    std::mt19937 random(5);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::uint32_t& p : pixels)
        p = static_cast<std::uint32_t>(random());
    const std::vector<std::uint8_t> file = png::encode(w, h, pixels.data(), true);
    std::mutex mutex;
    std::vector<std::pair<std::size_t, std::size_t>> given;
    png::Image image;
    ASSERT_TRUE(png::decode(file, image, nullptr, platform::max_image_pixels, [&](std::size_t begin, std::size_t end) {
        const std::lock_guard lock(mutex);
        given.emplace_back(begin, end);
    }));
    EXPECT_TRUE(image.alpha);
    EXPECT_TRUE(image.pixels == pixels);
    ASSERT_GE(given.size(), 2u);
    std::sort(given.begin(), given.end());
    std::size_t last = 0, total = 0;
    for (const auto& [begin, end] : given) {
        EXPECT_GE(begin, last);
        EXPECT_LT(begin, end);
        last = end;
        total += end - begin;
    }
    EXPECT_LE(last, file.size());
    EXPECT_GT(total, file.size() * 9 / 10);

    // Below the caller's pixel limit or not at all.
    EXPECT_FALSE(png::decode(file, image, nullptr, std::int64_t{w} * h - 1));
    EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
