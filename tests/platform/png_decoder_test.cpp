/*
 * Holds png::decode to exact pixels and to clean refusals, using three sources of files: prepared
 * fixtures with their expected pixels, PNGs assembled here, and the output of png::encode. For the
 * assembled ones, samples go through filtered_rows and foreign_png, and the same bytes are then
 * given to both png::decode and library_pixels, so that libspng decides what is right. Some tests
 * also pass a callback that collects the byte ranges the decoder has finished with; it takes a
 * lock because it may be called from several threads.
 */
#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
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

// The range constructor turns each char into a byte with the same bits, also where char is signed
// and the value is 0x80 or more.
std::vector<std::uint8_t> bytes_of(const std::string& path)
{
    const std::string s = test::read_bytes(path);
    return {s.begin(), s.end()};
}

// The fixtures, written at build time by a script that works out each
// file's pixels from its samples by itself, with no PNG reader.
class PngFixtures : public ::testing::Test {
protected:
    // A missing directory gives an empty list and no error, so the callers check the count before
    // they loop; otherwise a test could pass without opening a file.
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
        // Cuts off ".want", so rgb16_trns.want leads to rgb16_trns.png.
        const QString base = want_name.chopped(5);
        SCOPED_TRACE(base.toStdString());
        const std::vector<std::uint8_t> want = bytes_of(file(want_name));
        // A .want file starts with three 32-bit values, width, height and an alpha flag, followed
        // by one 32-bit value per pixel. The check keeps size() - 12 from wrapping around and the
        // first memcpy inside the data. A 13 x 5 image takes 12 + 65 * 4 = 272 bytes.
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
        // Only the first four wrong pixels are reported, which is enough to fail the test without
        // flooding the log when a whole image is off.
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
        // Set to something other than 0, so that the check for 0 below proves that a failed decode
        // resets the image.
        image.width = 5;
        std::string reason;
        EXPECT_FALSE(png::decode(bytes_of(file(name)), image, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
        // These must be turned down for their size, not for some other damage met later.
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
    // Pixels are stored row by row, so index 30 is x = 30 % 13 = 4, y = 30 / 13 = 2.
    for (int i = 0; i < 13 * 5; ++i)
        ASSERT_EQ(sheet.pixel(i % 13, i / 13), pixels[static_cast<std::size_t>(i)]) << i;
    const test::ScopedWorkDir dir;
    const std::string saved = dir.file("saved.png");
    sheet.save(saved);
    // A second Bitmap makes sure that the pixels come from the saved file and not from the first
    // load.
    platform::Bitmap again;
    again.load(saved);
    for (int i = 0; i < 13 * 5; ++i)
        ASSERT_EQ(again.pixel(i % 13, i / 13), pixels[static_cast<std::size_t>(i)]) << i;

    // An opaque file stays known opaque; a damaged one is a load failure.
    platform::Bitmap opaque;
    opaque.load(file("rgb8_gamma_text.png"));
    EXPECT_FALSE(opaque.has_transparent_pixel());
    platform::Bitmap damaged;
    // Bitmap reports a refused file by throwing, where png::decode returns false.
    EXPECT_THROW(damaged.load(file("idat_crc.bad.png")), platform::RuntimeError);
}

// Files as other writers make them: 8-bit RGB or RGBA, each row with the
// filter that filter_of gives, the stream cut into data chunks of
// chunk_bytes, a text chunk before the data and one after it.
std::uint32_t crc_of(const std::uint8_t* data, std::size_t n) { return static_cast<std::uint32_t>(crc32(0, data, n)); }

// Appends one PNG chunk: length, four-letter type, data, checksum. The length counts the data
// alone, while the checksum covers type and data. With n = 0 the chunk is 12 bytes long and data
// may be null.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t n)
{
    // PNG numbers have their high byte first, so 13 is written as 0, 0, 0, 13.
    auto be = [&out](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    be(static_cast<std::uint32_t>(n));
    // Kept as an index, because the inserts below may move the vector's storage. It is taken after
    // the length, which the checksum must leave out.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    be(crc_of(out.data() + start, n + 4));
}

// Turns raw samples into the byte rows that PNG compresses: a filter type, then each sample minus
// its prediction. The result has h * (w * channels + 1) bytes. Predictions use the raw neighbours,
// not the filtered ones, since a decoder has those restored by the time it needs them.
std::vector<std::uint8_t> filtered_rows(int w, int h, int channels, const std::vector<std::uint8_t>& samples,
                                        const std::function<int(int)>& filter_of)
{
    const std::size_t n = static_cast<std::size_t>(w) * channels, bpp = static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> out;
    // The first row has no row above it, and PNG counts the missing one as all zeros.
    const std::vector<std::uint8_t> zeros(n);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = samples.data() + static_cast<std::size_t>(y) * n;
        const std::uint8_t* above = y > 0 ? row - n : zeros.data();
        const int type = filter_of(y);
        out.push_back(static_cast<std::uint8_t>(type));
        for (std::size_t i = 0; i < n; ++i) {
            // a is the same channel of the pixel to the left, b the one above and c the one above
            // left. For the first pixel of a row a and c are 0.
            const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
            // Paeth picks the neighbour closest to a + b - c, with ties going to a, then b. For a
            // = 10, b = 20, c = 12 that is p = 18 with distances 8, 2 and 6, so b is the
            // prediction.
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            // The difference wraps modulo 256, which the decoder's addition undoes: sample 5 with
            // prediction 20 is stored as 241.
            out.push_back(static_cast<std::uint8_t>(row[i] - predicted[type % 5]));
        }
    }
    return out;
}

// The rows are not checked against w and h, so a caller can pass too few, too many or badly
// filtered ones and still get a file with correct checksums. chunk_bytes must be above 0, or the
// loop over the stream would not advance.
std::vector<std::uint8_t> foreign_png(int w, int h, int channels, const std::vector<std::uint8_t>& rows,
                                      std::size_t chunk_bytes)
{
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Width and height with the high byte first, then 8 bits per sample, colour type 6 for RGBA or
    // 2 for RGB, and 0 for compression, filter and interlace method.
    const std::uint8_t header[13] = {static_cast<std::uint8_t>(w >> 24),
                                     static_cast<std::uint8_t>(w >> 16),
                                     static_cast<std::uint8_t>(w >> 8),
                                     static_cast<std::uint8_t>(w),
                                     static_cast<std::uint8_t>(h >> 24),
                                     static_cast<std::uint8_t>(h >> 16),
                                     static_cast<std::uint8_t>(h >> 8),
                                     static_cast<std::uint8_t>(h),
                                     8,
                                     static_cast<std::uint8_t>(channels == 4 ? 6 : 2),
                                     0,
                                     0,
                                     0};
    put_chunk(file, "IHDR", header, 13);
    // The zero byte inside separates keyword and text and must stay; sizeof text - 1 drops only
    // the terminator, leaving 14 bytes.
    const std::uint8_t text[] = "Comment\0before";
    put_chunk(file, "tEXt", text, sizeof text - 1);
    // compressBound covers the worst case, so compress2 has room enough. size goes in as the
    // capacity and comes back as the length used, hence the resize afterwards.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> stream(size);
    EXPECT_EQ(compress2(stream.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 6), Z_OK);
    stream.resize(size);
    // The compressed stream simply runs on from chunk to chunk, so a cut may fall anywhere in it.
    // 250 bytes with chunk_bytes = 100 give chunks of 100, 100 and 50.
    for (std::size_t at = 0; at < stream.size(); at += chunk_bytes)
        put_chunk(file, "IDAT", stream.data() + at, std::min(chunk_bytes, stream.size() - at));
    put_chunk(file, "tEXt", text, sizeof text - 1);
    put_chunk(file, "IEND", nullptr, 0);
    return file;
}

// What the PNG library alone makes of a file, as pixels; empty when it refuses it.
std::vector<std::uint32_t> library_pixels(const std::vector<std::uint8_t>& file)
{
    std::vector<std::uint32_t> pixels;
    spng_ctx* ctx = spng_ctx_new(0);
    std::size_t size = 0;
    std::vector<std::uint8_t> rgba;
    // The buffer has to be set before the size can be asked for. Pixels are added only after a
    // complete decode, so a file that fails half way also gives an empty result.
    if (spng_set_png_buffer(ctx, file.data(), file.size()) == 0 &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        rgba.resize(size);
        // Packs the bytes R, G, B, A into one value with alpha on top, the layout of png::Image:
        // 1, 2, 3, 255 becomes 0xFF010203.
        if (spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0)
            for (std::size_t i = 0; i + 3 < size; i += 4)
                pixels.push_back(std::uint32_t{rgba[i + 3]} << 24 | std::uint32_t{rgba[i]} << 16 |
                                 std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    }
    spng_ctx_free(ctx);
    return pixels;
}

TEST(PngDecoder, OtherWritersFilesDecodeExactlyWhateverTheirFiltersAndChunks)
{
    // Runs of rows that refer to the rows above (one run the whole image,
    // or many), rows of every filter, widths that end between the vector
    // steps, data chunks of one byte up to the whole stream; the larger
    // images pass through the ring of inflated rows several times.
    struct Case {
        int w, h, channels;
        std::function<int(int)> filter_of;
        std::size_t chunk_bytes;
    };
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937 random(11);
    // One filter type from 0 to 4 per row. The cases index it by y, so it must be at least as long
    // as the tallest image that uses it, which has 700 rows.
    std::vector<int> mixed(700);
    for (int& f : mixed)
        f = static_cast<int>(random() % 5);
    // Filters 0 and 1 do not look at the row above, while 2, 3 and 4 do, so each 0 or 1 starts a
    // new run. In the 2000 x 700 case every 50th row has filter 1 and the others 2 to 4, giving
    // runs of 50 rows. The 2001 x 500 case has only 2 and 4 and is a single run; the last case has
    // runs of two.
    const std::vector<Case> cases = {
        {1, 1, 3, [](int) { return 4; }, 1},
        {5, 9, 3, [](int y) { return y % 5; }, 7},
        {6, 11, 4, [](int y) { return (y + 3) % 5; }, 3},
        {17, 40, 4, [](int) { return 4; }, 100},
        {301, 64, 3, [&](int y) { return mixed[static_cast<std::size_t>(y)]; }, 1 << 20},
        {2000, 700, 4, [&](int y) { return y % 50 == 0 ? 1 : 2 + mixed[static_cast<std::size_t>(y)] % 3; }, 65536},
        {2001, 500, 3, [](int y) { return y == 0 ? 4 : 2 + y % 2 * 2; }, 8192},
        {1500, 900, 3, [](int y) { return y % 2 == 0 ? 1 : 4; }, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " x " + std::to_string(c.channels));
        // Smooth shades with noise, so that every predictor gets chosen among.
        std::vector<std::uint8_t> samples(static_cast<std::size_t>(c.w) * c.h * c.channels);
        // The sum can reach 250 + 8 = 258 and then wraps to 2, which adds a few sharp jumps to the
        // smooth shades.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::uint8_t>(i / 7 % 251 + random() % 9);
        const std::vector<std::uint8_t> file =
            foreign_png(c.w, c.h, c.channels, filtered_rows(c.w, c.h, c.channels, samples, c.filter_of), c.chunk_bytes);
        const std::vector<std::uint32_t> want = library_pixels(file);
        // Makes sure that the library accepted the file, since an empty result would be no
        // standard to compare with.
        ASSERT_EQ(want.size(), static_cast<std::size_t>(c.w) * c.h);
        std::mutex mutex;
        std::size_t last = 0, total = 0;
        png::Image image;
        std::string reason;
        ASSERT_TRUE(png::decode(file, image, &reason, platform::max_image_pixels,
                                [&](std::size_t begin, std::size_t end) {
                                    const std::lock_guard lock(mutex);
                                    // Each range must start at or after the end of the one before
                                    // it, so here the ranges have to arrive in file order as well
                                    // as not overlap.
                                    EXPECT_GE(begin, last);
                                    last = end;
                                    total += end - begin;
                                }))
            << reason;
        EXPECT_EQ(image.alpha, c.channels == 4);
        EXPECT_TRUE(image.pixels == want);
        // Only files above 2 MiB must give back nine tenths of their bytes; for smaller ones the
        // order alone is checked.
        if (file.size() > 2u << 20) {
            EXPECT_GT(total, file.size() * 9 / 10) << "the file's bytes given back as they were passed";
        }
    }
}

TEST(PngDecoder, OtherWritersDamagedFilesAreJudgedAsTheLibraryJudgesThem)
{
    // Damage deep in a large file, after many rows were decoded on several
    // threads: refused exactly when the library refuses it, and otherwise the
    // same pixels.
    constexpr int w = 1200, h = 600;
    std::mt19937 random(3);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(w) * h * 3);
    // Noise hardly compresses, so the file stays large and its data chunks make up nearly all of
    // it. The byte at its middle is therefore deep in the image.
    for (std::uint8_t& v : samples)
        v = static_cast<std::uint8_t>(random());
    const auto filter_of = [](int y) { return y % 3 == 0 ? 1 : 4; };
    const std::vector<std::uint8_t> rows = filtered_rows(w, h, 3, samples, filter_of);
    const std::vector<std::uint8_t> good = foreign_png(w, h, 3, rows, 65536);
    const std::size_t middle = good.size() / 2;

    std::vector<std::uint8_t> bad_filter = rows;
    // A row takes 1200 * 3 + 1 = 3601 bytes, so this is the filter byte of row 595, the fifth from
    // the end. 5 is the first value after the valid types 0 to 4.
    bad_filter[static_cast<std::size_t>(h - 5) * (w * 3 + 1)] = 5;
    // Removes the 3600 sample bytes of the last row; its filter byte stays.
    std::vector<std::uint8_t> short_rows(rows.begin(), rows.end() - w * 3);
    std::vector<std::uint8_t> extra_rows = rows;
    extra_rows.insert(extra_rows.end(), rows.begin(), rows.begin() + w * 3 + 1);
    std::vector<std::uint8_t> flipped = good;
    // One bit changes while the stored checksum stays as it was.
    flipped[middle] ^= 0x10;
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(middle));
    std::vector<std::uint8_t> no_end = good;
    // 12 bytes are exactly the end chunk, which has a length, a type and a checksum but no data.
    no_end.resize(no_end.size() - 12);

    // The first three are damaged as files. The other three go through foreign_png again, so their
    // checksums and compressed streams are valid and only the rows inside are wrong.
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"a data chunk's checksum", flipped},
        {"cut off in the data", truncated},
        {"no end chunk", no_end},
        {"a filter type that does not exist", foreign_png(w, h, 3, bad_filter, 65536)},
        {"a row short", foreign_png(w, h, 3, short_rows, 65536)},
        {"a row too many", foreign_png(w, h, 3, extra_rows, 65536)},
    };
    for (const auto& [what, file] : files) {
        SCOPED_TRACE(what);
        const std::vector<std::uint32_t> want = library_pixels(file);
        png::Image image;
        std::string reason;
        const bool decoded = png::decode(file, image, &reason);
        EXPECT_EQ(decoded, !want.empty());
        // Also covers refusal: want is empty then, and the decoder must not leave behind the rows
        // it had finished.
        EXPECT_TRUE(image.pixels == want);
        EXPECT_EQ(reason.empty(), decoded);
    }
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
    // The reason may be null when the caller does not want it.
    ASSERT_TRUE(png::decode(file, image, nullptr, platform::max_image_pixels, [&](std::size_t begin, std::size_t end) {
        const std::lock_guard lock(mutex);
        given.emplace_back(begin, end);
    }));
    EXPECT_TRUE(image.alpha);
    EXPECT_TRUE(image.pixels == pixels);
    ASSERT_GE(given.size(), 2u);
    // Strips may finish in any order. Once sorted by their start, comparing each range with the
    // one before is enough to find an overlap.
    std::sort(given.begin(), given.end());
    std::size_t last = 0, total = 0;
    for (const auto& [begin, end] : given) {
        EXPECT_GE(begin, last);
        EXPECT_LT(begin, end);
        last = end;
        total += end - begin;
    }
    // With sorted ranges that do not overlap, last is now the highest end of all, so this one
    // check keeps every range inside the file.
    EXPECT_LE(last, file.size());
    EXPECT_GT(total, file.size() * 9 / 10);

    // Below the caller's pixel limit or not at all.
    EXPECT_FALSE(png::decode(file, image, nullptr, std::int64_t{w} * h - 1));
    EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
