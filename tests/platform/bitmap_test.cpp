/*
 * Checks the bitmap that sheets and materials are held in: its life from empty to filled and back,
 * loading and saving, copies with clipping, snapshots, and what it knows about transparency. Most
 * tests fill a bitmap with colours worked out from the coordinates, run one operation, and work
 * out again what each pixel should be, so a shifted, flipped or missed pixel shows up. Pixels are
 * 32-bit values with alpha in the top byte. An operation that fails must leave the bitmap as it
 * was, which for a failed load means empty.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/bmp_encoder.h"
#include "platform/runtime_error.h"
#include "support/program.h"
#include "tests/platform/bmp_builder.h"

namespace {

constexpr std::uint32_t white = 0xFFFFFFFFu;

// Gives a colour that depends on both coordinates: (0, 0) is 0x010203 + 0x302010 = 0x312213, so
// 0xFF312213. On larger sheets the sum runs past 24 bits, but the top byte is already all ones, so
// the pixel stays opaque. At 640 x 480, the largest size used here, the sum still fits an int.
std::uint32_t distinct(int x, int y)
{
    return 0xFF000000u | static_cast<std::uint32_t>((x + 1) * 0x010203 + (y + 1) * 0x302010);
}

class BitmapTest : public ::testing::Test {
protected:
    test::ScopedWorkDir dir;

    // A bitmap whose every pixel differs from its neighbours.
    static void fill_distinct(platform::Bitmap& b, int width, int height)
    {
        // create_blank() throws on a bitmap that holds an image, so b must come in empty.
        b.create_blank(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                b.set_pixel(x, y, distinct(x, y));
    }
};

// An empty bitmap throws on questions about its size as well as on changes and saving. A filled
// one refuses a second image and keeps the first one whole; only after release() can it take
// another.
TEST_F(BitmapTest, ObjectHoldsAtMostOneImage)
{
    platform::Bitmap b;
    EXPECT_FALSE(b.holds_image());
    EXPECT_THROW(b.width(), platform::RuntimeError);
    EXPECT_THROW(b.height(), platform::RuntimeError);
    EXPECT_THROW(b.clear_white(), platform::RuntimeError);
    EXPECT_THROW(b.save(dir.file("empty.bmp")), platform::RuntimeError);

    b.create_blank(512, 512);
    EXPECT_EQ(b.width(), 512);
    EXPECT_EQ(b.height(), 512);
    EXPECT_EQ(b.pixel(0, 0), white);
    EXPECT_EQ(b.pixel(511, 511), white);

    test::write_solid_bmp(dir.file("red.bmp"), 4, 4, 0xFF0000);
    EXPECT_THROW(b.create_blank(8, 8), platform::RuntimeError);
    EXPECT_THROW(b.load(dir.file("red.bmp")), platform::RuntimeError);
    EXPECT_EQ(b.width(), 512);
    EXPECT_EQ(b.pixel(3, 3), white);

    b.release();
    EXPECT_FALSE(b.holds_image());
    b.load(dir.file("red.bmp"));
    EXPECT_EQ(b.width(), 4);
    EXPECT_EQ(b.pixel(3, 3), 0xFFFF0000u);
}

TEST_F(BitmapTest, BlankSizesOutOfRangeAreRefused)
{
    // Besides zero and negative sides, 70000 x 1 has few pixels but one very long side, while
    // 30000 x 30000 has shorter sides but 900,000,000 pixels.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {70000, 1}, {30000, 30000}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        platform::Bitmap b;
        EXPECT_THROW(b.create_blank(w, h), platform::RuntimeError);
        EXPECT_FALSE(b.holds_image());
    }
}

TEST_F(BitmapTest, SaveAndLoadKeepSizeAndPixels)
{
    platform::Bitmap sheet;
    fill_distinct(sheet, 640, 480);
    sheet.save(dir.file("sheet.bmp"));
    // A bitmap file starts with 14 + 40 = 54 bytes of headers. A row takes 640 * 3 = 1920 bytes, a
    // multiple of four, so no padding is added.
    EXPECT_EQ(test::read_bytes(dir.file("sheet.bmp")).size(), 54u + 640 * 3 * 480);

    platform::Bitmap loaded;
    loaded.load(dir.file("sheet.bmp"));
    ASSERT_EQ(loaded.width(), 640);
    ASSERT_EQ(loaded.height(), 480);
    // The four corners would show rows or columns stored in reverse, and the point inside a wrong
    // row length.
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 17}})
        EXPECT_EQ(loaded.pixel(x, y), distinct(x, y)) << x << ", " << y;
}

TEST_F(BitmapTest, OtherFormatsLoadThroughTheToolkit)
{
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, distinct(x, y));
    const std::string path = dir.file("sheet.png");
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));

    platform::Bitmap b;
    b.load(path);
    ASSERT_EQ(b.width(), 5);
    ASSERT_EQ(b.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(b.pixel(x, y), distinct(x, y)) << x << ", " << y;
}

TEST_F(BitmapTest, ToolkitImagesOfEveryLayoutLoadAsTheyLook)
{
    // The toolkit's image is taken over as it is, or converted where it
    // stands: palette, grey and 16-bit files come out as the same colours.
    struct Case {
        const char* name;
        QImage::Format format;
        bool alpha;
    };
    for (const Case c : {Case{"indexed", QImage::Format_Indexed8, false},
                         Case{"grey", QImage::Format_Grayscale8, false}, Case{"rgb888", QImage::Format_RGB888, false},
                         Case{"rgba64", QImage::Format_RGBA64, true}, Case{"argb32", QImage::Format_ARGB32, true}}) {
        SCOPED_TRACE(c.name);
        QImage image(7, 5, QImage::Format_ARGB32);
        // Images with alpha get one value per column, x * 40, from 0 to 240. The others repeat
        // just four colours, few enough for the palette of the indexed format.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                image.setPixel(x, y,
                               c.alpha ? (distinct(x, y) & 0x00FFFFFFu) | (static_cast<std::uint32_t>(x * 40) << 24)
                                       : distinct(x % 2, y % 2));
        image = image.convertToFormat(c.format);
        const std::string path = dir.file(std::string(c.name) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        // What to expect is read back from the file by the toolkit, not taken from distinct(),
        // because the conversion to grey, for one, loses the original colours.
        const QImage expected = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);

        platform::Bitmap b;
        b.load(path);
        ASSERT_EQ(b.width(), 7);
        ASSERT_EQ(b.height(), 5);
        EXPECT_EQ(b.has_transparent_pixel(), c.alpha);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(b.pixel(x, y), expected.pixel(x, y)) << x << ", " << y;
    }
}

TEST_F(BitmapTest, ASnapshotKeepsThePixelsAsTheyWereWhateverWritesLater)
{
    platform::Bitmap other;
    other.create_blank(4, 4);
    // Four green pixels serve as a 2 x 2 rectangle for swap_rect() and as a run of four for
    // write_pixels(). swap_rect() also writes the old pixels back into this buffer, so later cases
    // don't find it all green.
    std::vector<std::uint32_t> swapped(4, 0xFF00FF00u);
    struct Case {
        const char* name;
        std::function<void(platform::Bitmap&)> write;
    };
    // Each write reaches pixel (2, 1), which is the one looked at after the snapshot has been
    // compared.
    const Case cases[] = {
        {"row", [](platform::Bitmap& b) { b.row(1)[2] = 0xFF123456u; }},
        {"set_pixel", [](platform::Bitmap& b) { b.set_pixel(2, 1, 0x123456u); }},
        {"copy_rect", [&other](platform::Bitmap& b) { b.copy_rect(other, 0, 0, 4, 4, 1, 1); }},
        {"copy_rect within", [](platform::Bitmap& b) { b.copy_rect(b, 0, 0, 6, 6, 1, 1); }},
        {"swap_rect", [&swapped](platform::Bitmap& b) { b.swap_rect(2, 1, 2, 2, swapped.data()); }},
        {"clear_white", [](platform::Bitmap& b) { b.clear_white(); }},
        {"write_pixels", [&swapped](platform::Bitmap& b) { b.write_pixels(1, 1, swapped.data(), 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Bitmap b;
        fill_distinct(b, 8, 6);
        const platform::BitmapSnapshot snapshot = b.snapshot();
        // The const row() is asked on purpose: the writable one hands out a pointer to write
        // through, so the bitmap must part from its snapshot before returning it.
        EXPECT_EQ(snapshot.pixels, std::as_const(b).row(0)) << "shared, not copied, until a write";
        c.write(b);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(snapshot.pixels[y * 8 + x], distinct(x, y)) << x << ", " << y;
        EXPECT_NE(b.pixel(2, 1), distinct(2, 1)) << "the write reached the bitmap";
        // A copy within the image read the pixels before it wrote.
        if (std::string(c.name) == "copy_rect within") {
            // The copy moves pixels by (1, 1), so (2, 1) takes what (1, 0) held before. Reading
            // pixels already written would give another colour.
            EXPECT_EQ(b.pixel(2, 1), distinct(1, 0));
        }
    }
}

// A band snapshot is read while the bitmap is written behind the reader, in
// the band being read and ahead of it: it reads the pixels as they were, and
// the bitmap keeps its memory (it puts bands aside instead of copying itself).
TEST_F(BitmapTest, ABandSnapshotReadsThePixelsAsTheyWereWhileTheBitmapIsWritten)
{
    constexpr int width = 40, height = 100;  // bands of 32, 32, 32 and 4 rows
    platform::Bitmap other;
    other.create_filled(4, height, 0xFF00FF00u);
    std::vector<std::uint32_t> swapped(static_cast<std::size_t>(4) * 60, 0xFF0000FFu);
    struct Case {
        const char* name;
        std::function<void(platform::Bitmap&)> write;
        int changed_x, changed_y;  // a pixel the write changes
        bool keeps_memory = true;
    };
    // The reader stops in row 48, inside the band of rows 32 to 63, and the rows written are
    // chosen around that. For set_pixel, row 10 lies in a band already read, 40 in the part of the
    // current band already read, 50 in the part still to come and 99 in the last band. The swap
    // covers rows 30 to 89 and so touches three bands at once.
    const Case cases[] = {
        {"set_pixel",
         [](platform::Bitmap& b) {
             for (int y : {10, 40, 50, 99})
                 b.set_pixel(3, y, 0x123456u);
         },
         3, 99},
        {"write_pixels",
         [&](platform::Bitmap& b) {
             for (int y : {0, 47, 64})
                 b.write_pixels(2, y, swapped.data(), 4);
         },
         2, 64},
        {"copy_rect", [&](platform::Bitmap& b) { b.copy_rect(other, 0, 0, 4, height, 2, 0); }, 2, 0},
        {"copy_rect within", [](platform::Bitmap& b) { b.copy_rect(b, 0, 0, width, 60, 1, 35); }, 5, 50},
        {"swap_rect", [&](platform::Bitmap& b) { b.swap_rect(2, 30, 4, 60, swapped.data()); }, 2, 30},
        {"row", [](platform::Bitmap& b) { b.row(70)[2] = 0xFF123456u; }, 2, 70},
        {"clear_white", [](platform::Bitmap& b) { b.clear_white(); }, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Bitmap b;
        fill_distinct(b, width, height);
        // The address is kept to see later whether the bitmap still uses the same memory or moved
        // to a copy of itself.
        const std::uint32_t* memory = std::as_const(b).row(0);
        platform::BandSnapshot snapshot = b.band_snapshot();
        EXPECT_EQ(snapshot.width(), width);
        EXPECT_EQ(snapshot.height(), height);
        // Halfway into the second band, not on a pixel's edge, then the rest
        // in pieces of odd sizes.
        std::vector<std::uint32_t> read(static_cast<std::size_t>(width) * height);
        char* to = reinterpret_cast<char*>(read.data());
        // 48 rows of 40 pixels at 4 bytes are 7680 bytes; 6 more end in the middle of the second
        // pixel of row 48. The reader has to go on from that byte after the write.
        std::size_t done = snapshot.read({to, std::size_t{48} * width * 4 + 6});
        c.write(b);
        // Of 16000 bytes, 8314 are left: eight pieces of 1001 and one of 306. The next request has
        // no room at all, gets 0 and ends the loop.
        while (const std::size_t n = snapshot.read({to + done, std::min<std::size_t>(1001, read.size() * 4 - done)}))
            done += n;
        EXPECT_EQ(done, read.size() * 4);
        // The loop's last request asked for no bytes, so the end is asked for again with room for
        // four.
        EXPECT_EQ(snapshot.read({to, 4}), 0u) << "read to the end";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(read[static_cast<std::size_t>(y) * width + x], distinct(x, y)) << x << ", " << y;
        EXPECT_NE(b.pixel(c.changed_x, c.changed_y), distinct(c.changed_x, c.changed_y))
            << "the write reached the bitmap";
        if (c.keeps_memory) {
            EXPECT_EQ(std::as_const(b).row(0), memory);
        }
    }
}

// Shared with a save's snapshot too, the bitmap copies itself on a write, and
// both snapshots keep the old pixels; a band snapshot let go costs nothing.
TEST_F(BitmapTest, ABandSnapshotBesideASaveSnapshotAndAfterItGoes)
{
    platform::Bitmap b;
    fill_distinct(b, 8, 40);
    std::vector<std::uint32_t> read(8 * 40);
    {
        platform::BandSnapshot band = b.band_snapshot();
        const platform::BitmapSnapshot save = b.snapshot();
        // A save snapshot points straight at the pixels, so the bitmap can't write there while it
        // lives. It moves to a copy, and the band snapshot goes on reading the old pixels.
        b.set_pixel(1, 1, 0x123456u);
        EXPECT_NE(std::as_const(b).row(0), save.pixels) << "a copy of its own";
        EXPECT_EQ(save.pixels[8 + 1], distinct(1, 1));
        EXPECT_EQ(band.read({reinterpret_cast<char*>(read.data()), read.size() * 4}), read.size() * 4);
        EXPECT_EQ(read[8 + 1], distinct(1, 1));
    }
    // Both snapshots went with the block. With nobody sharing the pixels, the next write happens
    // in place and the address stays the same.
    const std::uint32_t* memory = std::as_const(b).row(0);
    b.set_pixel(2, 2, 0x123456u);
    EXPECT_EQ(std::as_const(b).row(0), memory);
    // The colour was given without alpha, and set_pixel() stored it as opaque.
    EXPECT_EQ(b.pixel(2, 2), 0xFF123456u);
}

TEST_F(BitmapTest, FilesThatAreNoImageLeaveTheObjectEmpty)
{
    test::write_bytes(dir.file("notes.txt"), "\"a.bmp\",END,\"b.bmp\"\r\n");
    // A PNG header claiming 100000 x 100000 pixels, then an empty data chunk:
    // refused from its claimed size, before anything is allocated.
    const std::string huge_png(
        "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0"
        "\x27\x30\x9c\x9f\0\0\0\0IDAT\x35\xaf\x06\x1e",
        45);
    test::write_bytes(dir.file("huge.png"), huge_png);
    // A folder with an image's ending: the name exists, but there is nothing to read as an image.
    QDir(QString::fromStdString(dir.path())).mkdir("folder.bmp");
    for (const char* name : {"notes.txt", "huge.png", "missing.bmp", "folder.bmp"}) {
        SCOPED_TRACE(name);
        platform::Bitmap b;
        EXPECT_THROW(b.load(dir.file(name)), platform::RuntimeError);
        EXPECT_FALSE(b.holds_image());
    }
    // That the load throws is checked by the loop above; here only the message matters, which must
    // give the claimed size as the reason.
    try {
        platform::Bitmap b;
        b.load(dir.file("huge.png"));
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

TEST_F(BitmapTest, APixelCountIsReadFromTheHeaderAlone)
{
    test::write_solid_bmp(dir.file("sheet.bmp"), 40, 24, 0x123456);
    QImage image(70, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(dir.file("sheet.png")), "PNG"));
    // Only the header is there: nothing past it is read.
    const std::string huge_png_header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0", 29);
    test::write_bytes(dir.file("huge.png"), huge_png_header);
    test::write_bytes(dir.file("notes.txt"), "\"a.bmp\",END,\"b.bmp\"\r\n");
    QDir(QString::fromStdString(dir.path())).mkdir("folder.bmp");
    const struct {
        const char* name;
        // No value means that no size could be read. The count needs 64 bits: 100000 * 100000 is
        // 10,000,000,000, more than 32 bits hold.
        std::optional<std::int64_t> pixels;
    } cases[] = {
        {"sheet.bmp", 40 * 24},      {"sheet.png", 70 * 30},        {"huge.png", std::int64_t{100000} * 100000},
        {"notes.txt", std::nullopt}, {"missing.bmp", std::nullopt}, {"folder.bmp", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::claimed_pixels(dir.file(c.name)), c.pixels) << c.name;
}

TEST_F(BitmapTest, LongFileNamesAreNoProblem)
{
    // The name is 204 characters long, within the 255 that common file systems allow for one name.
    const std::string path = dir.file(std::string(200, 'n') + ".bmp");
    test::write_solid_bmp(path, 32, 32, 0x123456);
    platform::Bitmap b;
    b.load(path);
    EXPECT_EQ(b.pixel(31, 31), 0xFF123456u);
}

// A copy as copy_rect() takes it: corner and size in the source, then the corner in the
// destination. The numbers are floats, so a case can lie far beyond the range of an int.
struct CopyCase {
    const char* name;
    float sx, sy, w, h, dx, dy;
};

TEST_F(BitmapTest, CopyRectIsClippedToBothBitmaps)
{
    // The source is narrower but taller than the destination, so each side has its own limit:
    // clipping to only one of the two bitmaps would fail.
    const int sw = 5, sh = 4, dw = 6, dh = 3;
    const std::vector<CopyCase> cases = {
        {"inside both", 1, 1, 2, 2, 3, 0},
        {"past the source's right and bottom", 3, 2, 4, 4, 0, 0},
        {"before the source's left and top", -2, -1, 4, 3, 0, 0},
        {"past the destination's right and bottom", 0, 0, 5, 4, 4, 2},
        {"before the destination's left and top", 1, 1, 4, 3, -2, -1},
        {"larger than the destination", 0, 0, 5, 4, 0, 0},
        {"wholly outside the source", 5, 0, 2, 2, 0, 0},
        {"wholly outside the destination", 0, 0, 2, 2, 6, 0},
        {"above the destination", 0, 0, 2, 2, 0, -2},
        {"no width", 0, 0, 0, 3, 0, 0},
        {"negative height", 0, 0, 3, -2, 0, 0},
        {"far out and huge", -1e9f, -1e9f, 3e9f, 3e9f, 0, 0},
        {"beyond any image", 0, 0, 1e30f, 1e30f, -1e30f, 1},
    };
    platform::Bitmap source;
    fill_distinct(source, sw, sh);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Bitmap dest;
        dest.create_blank(dw, dh);
        dest.copy_rect(source, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // Goes from the destination pixel back to the source pixel it should come from.
                // With the source corner at (-2, -1) and the destination at (0, 0), pixel (2, 1)
                // gets source (0, 0), while columns 0 and 1 and row 0 stay white: clipping on the
                // left or top moves the target along with it.
                const double rx = x - c.dx, ry = y - c.dy, fx = c.sx + rx, fy = c.sy + ry;
                const bool copied =
                    rx >= 0 && rx < c.w && ry >= 0 && ry < c.h && fx >= 0 && fx < sw && fy >= 0 && fy < sh;
                // The conversion to int happens only for a copied pixel, whose source position is
                // known to lie inside the image; a float out of an int's range has no defined
                // conversion.
                const std::uint32_t expected = copied ? distinct(static_cast<int>(fx), static_cast<int>(fy)) : white;
                EXPECT_EQ(dest.pixel(x, y), expected) << x << ", " << y;
            }
    }
}

TEST_F(BitmapTest, CopyRectWithinOneBitmapReadsBeforeItWrites)
{
    // A copy that walks the pixels in one fixed order goes wrong for some directions, where it
    // reads what it has just written. The four diagonals cover both ways along rows and columns.
    for (auto [dx, dy] : {std::pair{1, 1}, {-1, -1}, {1, -1}, {-1, 1}}) {
        SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
        platform::Bitmap b;
        fill_distinct(b, 4, 4);
        b.copy_rect(b, 0, 0, 4, 4, static_cast<float>(dx), static_cast<float>(dy));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int fx = x - dx, fy = y - dy;
                const bool copied = fx >= 0 && fx < 4 && fy >= 0 && fy < 4;
                // Pixels that the moved image doesn't reach keep their old colour: for a move by
                // (1, 1), row 0 and column 0.
                EXPECT_EQ(b.pixel(x, y), copied ? distinct(fx, fy) : distinct(x, y)) << x << ", " << y;
            }
    }
}

// The generation tells copies of unchanged pixels apart: a copy that changes
// any pixel, even only in its last row, is a change; one that changes none is not.
TEST_F(BitmapTest, CopyRectIsAChangeOnlyWhenAPixelChanges)
{
    platform::Bitmap source;
    fill_distinct(source, 8, 8);
    platform::Bitmap dest;
    fill_distinct(dest, 8, 8);
    // The two bitmaps now differ in this pixel alone.
    dest.set_pixel(5, 7, white);
    struct Case {
        const char* name;
        float sx, sy, w, h, dx, dy;
        bool changes;
    };
    // The cases run in order on one destination. The second copies columns and rows 2 to 7 and so
    // mends pixel (5, 7), which is why the same copy changes nothing the third time round. The
    // shifted copy writes rows 0 to 3 only, so (5, 7) is still mended at the end.
    const Case cases[] = {
        {"the same pixels to the same place", 0, 0, 4, 4, 0, 0, false},
        {"one different pixel in the last row", 2, 2, 6, 6, 2, 2, true},
        {"the same again", 2, 2, 6, 6, 2, 2, false},
        {"shifted", 0, 0, 4, 4, 1, 0, true},
        {"nothing inside", 0, 0, 4, 4, 9, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = dest.generation();
        dest.copy_rect(source, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
        EXPECT_EQ(dest.generation() != before, c.changes);
    }
    EXPECT_EQ(dest.pixel(5, 7), distinct(5, 7));
}

TEST_F(BitmapTest, ClearWhiteKeepsTheSize)
{
    platform::Bitmap b;
    fill_distinct(b, 7, 3);
    b.clear_white();
    EXPECT_EQ(b.width(), 7);
    EXPECT_EQ(b.height(), 3);
    EXPECT_EQ(b.pixel(0, 0), white);
    EXPECT_EQ(b.pixel(6, 2), white);
    // Columns run from 0 to 6, so 7 is the first one outside; reading and writing both throw there
    // instead of touching other memory.
    EXPECT_THROW(b.pixel(7, 0), platform::RuntimeError);
    EXPECT_THROW(b.set_pixel(0, -1, 0), platform::RuntimeError);
}

// A material of two chips whose pixels take every kind of alpha, the hidden
// colour of fully transparent ones included; opaque when alpha is false.
constexpr int material_width = 64, material_height = 32;
// Alpha follows from the position and repeats every five columns: (0, 0) has index 0 and is fully
// transparent, (0, 1) has index 2 and gets 0x80, (4, 0) has index 4 and is opaque. The colour
// below it is kept even where alpha is 0.
std::uint32_t material_pixel(int x, int y, bool alpha)
{
    constexpr std::uint32_t alphas[] = {0x00, 0x01, 0x80, 0xFE, 0xFF};
    return (distinct(x, y) & 0xFFFFFF) | (alpha ? alphas[(x + 2 * y) % 5] << 24 : 0xFF000000u);
}

// Writes the material in the format that kind names; any name but the first two gives the 32-bit
// bitmap. Only the opaque kind drops the alpha, as its file has 24 bits per pixel.
void write_material(const std::string& path, const std::string& kind)
{
    const bool alpha = kind != "opaque bmp";
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < material_height; ++y)
        for (int x = 0; x < material_width; ++x)
            pixels.push_back(material_pixel(x, y, alpha));
    if (kind == "opaque bmp") {
        const auto file = platform::bmp::encode_24bit(material_width, material_height, pixels.data());
        test::write_bytes(path, std::string(file.begin(), file.end()));
    } else if (kind == "png") {
        // The image uses the vector's memory without copying it, so pixels must live until the
        // save is done.
        const QImage image(reinterpret_cast<const uchar*>(pixels.data()), material_width, material_height,
                           QImage::Format_ARGB32);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    } else {  // a 32-bit bitmap with an alpha mask in a version 4 header
        test::bmp::Layout layout;
        layout.header_size = 108;
        layout.width = material_width;
        // A negative height means that the file's first row is the top one.
        layout.height = -material_height;
        layout.bpp = 32;
        layout.compression = 3;
        layout.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        layout.pixel_data = test::bmp::pack_rows(material_width, material_height, 32, true, [&](int x, int y) {
            return pixels[static_cast<std::size_t>(y) * material_width + x];
        });
        const auto file = test::bmp::build(layout);
        test::write_bytes(path, std::string(file.begin(), file.end()));
    }
}

// Loaded, stamped into a blank sheet, saved under each kind of name and read
// back: every pixel as it was, alpha included, in the format the name asks for.
TEST_F(BitmapTest, SheetsRoundTripWithTheirAlpha)
{
    struct Case {
        const char* kind;
        const char* file;
        bool transparent;
    };
    for (const Case c : {Case{"opaque bmp", "material.bmp", false}, Case{"png", "material.png", true},
                         Case{"32-bit bmp", "material32.bmp", true}}) {
        SCOPED_TRACE(c.kind);
        write_material(dir.file(c.file), c.kind);
        platform::Bitmap material;
        material.load(dir.file(c.file));
        EXPECT_EQ(material.has_transparent_pixel(), c.transparent);

        const int width = 128, height = 64, at_x = 32, at_y = 16;
        platform::Bitmap sheet;
        sheet.create_blank(width, height);
        // The copy replaces pixels and doesn't blend them: a fully transparent material pixel
        // takes the place of the white below it, hidden colour and alpha included.
        sheet.copy_rect(material, 0, 0, material_width, material_height, at_x, at_y);
        std::vector<std::uint32_t> expected;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool stamped = x >= at_x && x < at_x + material_width && y >= at_y && y < at_y + material_height;
                expected.push_back(stamped ? material_pixel(x - at_x, y - at_y, c.transparent) : white);
            }

        // The ending decides the format, in upper or lower case. Only the last one counts, so
        // "out.png.bmp" is a bitmap, as is a name without an ending.
        for (const char* name : {"out.png", "OUT.Png", "out.bmp", "out", "out.png.bmp"}) {
            SCOPED_TRACE(name);
            const std::string path = dir.file(name);
            sheet.save(path);
            const std::string bytes = test::read_bytes(path);
            const std::string lower = QString(name).toLower().toStdString();
            if (lower.ends_with(".png")) {
                // 8 bits per channel; colour type 6 carries alpha, 2 does not.
                ASSERT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
                // The signature takes 8 bytes, the chunk's length and type 8, width and height 8,
                // so the depth is at byte 24 and the colour type follows it.
                EXPECT_EQ(bytes[24], 8);
                EXPECT_EQ(bytes[25], c.transparent ? 6 : 2);
            } else if (c.transparent) {
                ASSERT_EQ(bytes.substr(0, 2), "BM");
                // The second header follows the 14-byte file header and starts with its own size;
                // 124 is that of a version 5 header, which can describe an alpha channel.
                EXPECT_EQ(bytes[14], 124);
            } else {
                // Compared byte by byte with the 24-bit encoder's output, so any change to the
                // file of an opaque sheet fails here.
                const auto file = platform::bmp::encode_24bit(width, height, expected.data());
                EXPECT_EQ(bytes, std::string(file.begin(), file.end())) << "opaque sheets save as they always did";
            }
            platform::Bitmap loaded;
            loaded.load(path);
            ASSERT_EQ(loaded.width(), width);
            ASSERT_EQ(loaded.height(), height);
            EXPECT_EQ(loaded.has_transparent_pixel(), c.transparent);
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (loaded.pixel(x, y) != expected[static_cast<std::size_t>(y) * width + x] && ++wrong <= 3)
                        ADD_FAILURE() << x << ", " << y << ": " << std::hex << loaded.pixel(x, y);
        }
    }
}

// Whether a sheet may hold transparent pixels is followed through every
// change, so that the views can skip blending and an opaque sheet saves as
// it always did, also once its transparent pixels are covered again.
TEST_F(BitmapTest, TransparencyIsFollowedThroughChanges)
{
    write_material(dir.file("material.png"), "png");
    platform::Bitmap material;
    material.load(dir.file("material.png"));
    EXPECT_FALSE(material.known_opaque());
    platform::Bitmap opaque;
    fill_distinct(opaque, 64, 32);
    EXPECT_TRUE(opaque.known_opaque());

    platform::Bitmap sheet;
    sheet.create_blank(64, 32);
    // Pixel (4, 0) of the material is opaque.
    sheet.copy_rect(material, 4, 0, 1, 1, 0, 0);
    EXPECT_TRUE(sheet.known_opaque()) << "only opaque pixels were copied";
    sheet.copy_rect(material, 0, 0, 32, 32, 0, 0);
    EXPECT_FALSE(sheet.known_opaque());
    EXPECT_TRUE(sheet.has_transparent_pixel());
    sheet.copy_rect(opaque, 0, 0, 32, 32, 0, 0);
    // known_opaque() is asked after has_transparent_pixel() here, so this pins down what is known
    // once the pixels have been asked about, not right after the copy.
    EXPECT_FALSE(sheet.has_transparent_pixel());
    EXPECT_TRUE(sheet.known_opaque());
    sheet.save(dir.file("covered.bmp"));
    // 54 bytes of headers and 64 * 3 * 32 of pixels make 6198, the size of a 24-bit file: the
    // covered alpha leaves no trace in the format.
    EXPECT_EQ(test::read_bytes(dir.file("covered.bmp")).size(), 54u + 64 * 3 * 32);

    sheet.copy_rect(material, 0, 0, 32, 32, 0, 0);
    sheet.clear_white();
    EXPECT_TRUE(sheet.known_opaque());
    // The bitmap can't see a value written through this pointer, so what it knows must not outlast
    // handing out a writable row.
    sheet.row(3)[3] = 0x80FFFFFFu;
    EXPECT_FALSE(sheet.known_opaque()) << "written through a row";
    EXPECT_TRUE(sheet.has_transparent_pixel());

    // Exchanged images take what is known of them along.
    sheet.swap_image(opaque);
    EXPECT_TRUE(sheet.known_opaque());
    EXPECT_FALSE(opaque.known_opaque());
    EXPECT_EQ(opaque.pixel(3, 3), 0x80FFFFFFu);

    // A rectangle exchanged with a buffer (what undo does) keeps the image
    // known opaque while the pixels it brings in are, and gives back the old.
    std::vector<std::uint32_t> kept(4, 0xFF102030u);
    const std::uint32_t before = sheet.pixel(1, 1);
    // The buffer holds the rectangle row by row: kept[0] trades places with pixel (1, 1) and
    // kept[3] with (2, 2). After the call it holds the old pixels, so swapping again would bring
    // them back.
    sheet.swap_rect(1, 1, 2, 2, kept.data());
    EXPECT_TRUE(sheet.known_opaque());
    EXPECT_EQ(sheet.pixel(2, 2), 0xFF102030u);
    EXPECT_EQ(kept[0], before);
    // A single transparent pixel among the four is enough to end the known opacity.
    kept[3] = 0x00000000u;
    sheet.swap_rect(1, 1, 2, 2, kept.data());
    EXPECT_FALSE(sheet.known_opaque());
    EXPECT_EQ(sheet.pixel(2, 2), 0x00000000u);
    // Columns 63 and 64 are asked for, but the last one is 63. Unlike copy_rect(), which clips,
    // swap_rect() refuses a rectangle that reaches outside.
    EXPECT_THROW(sheet.swap_rect(63, 0, 2, 1, kept.data()), platform::RuntimeError);
}

TEST_F(BitmapTest, FailedSaveLeavesTheOldFile)
{
    platform::Bitmap b;
    b.create_blank(8, 8);
    // A plain file stands where the path needs a folder, so nothing can be created below it. Both
    // formats must report this as a WriteError, and the file in the way must keep its content.
    test::write_bytes(dir.file("plain"), "old");
    EXPECT_THROW(b.save(dir.file("plain") + "/sheet.bmp"), platform::WriteError);
    EXPECT_THROW(b.save(dir.file("plain") + "/sheet.png"), platform::WriteError);
    EXPECT_EQ(test::read_bytes(dir.file("plain")), "old");
}

}  // namespace
