#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/window/client_image.h"
#include "platform/window/palette.h"

namespace {

// Copying the same bitmap to the same place again must always leave exactly
// its pixels there, whatever was drawn or copied over them in between.
class RepeatedCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        sheet.create_blank(100, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                sheet.set_pixel(x, y, 0x010203u * static_cast<std::uint32_t>((x + 3 * y) % 80));
        copy();
    }
    void copy() { image.copy_bitmap(sheet, 10, 10, 120, 60, 8, 8); }
    // Every pixel of the area shows the sheet (or black beyond its edge).
    void expect_sheet_shown()
    {
        for (int y = 8; y < 68; ++y)
            for (int x = 8; x < 128; ++x) {
                const int sx = x - 8 + 10, sy = y - 8 + 10;
                const std::uint32_t want = sx < 100 ? sheet.pixel(sx, sy) & 0xFFFFFF : 0;
                ASSERT_EQ(image.pixel(x, y), want) << x << "," << y;
            }
    }

    platform::ClientImage image{798, 454, 14};
    platform::Bitmap sheet;
};

TEST_F(RepeatedCopy, PutsBackWhatOtherDrawingCovered)
{
    image.xor_frame(20, 20, 90, 40);
    image.fill_box(100, 50, 140, 60, 5);
    image.line(8, 67, 200, 67, 3);
    image.text(30, 30, "07", 0);
    copy();
    expect_sheet_shown();
}

TEST_F(RepeatedCopy, ShowsAChangedBitmap)
{
    sheet.set_pixel(50, 30, 0x00FF00u);
    copy();
    expect_sheet_shown();
    sheet.row(40)[60] = 0xFF123456u;
    copy();
    expect_sheet_shown();
    platform::Bitmap other;
    other.create_blank(10, 10);
    sheet.copy_rect(other, 0, 0, 10, 10, 20, 20);
    copy();
    expect_sheet_shown();
}

TEST_F(RepeatedCopy, PutsBackWhatAnotherCopyOverwrote)
{
    platform::Bitmap other;
    other.create_blank(30, 30);
    image.copy_bitmap(other, 0, 0, 30, 30, 40, 20);
    copy();
    expect_sheet_shown();
}

TEST_F(RepeatedCopy, AReloadedBitmapIsNotTakenForTheOldOne)
{
    sheet.release();
    sheet.create_blank(100, 100);
    copy();
    expect_sheet_shown();
}

// Repeated copies with frames drawn, moved, dropped and mixed with other
// drawing, in a random order, against the same drawing done plainly on a
// bare pixel array: what the image reports and what the window would paint
// after settling must both be exactly the plain result.
TEST(RepeatedCopies, MatchPlainDrawingInAnyOrder)
{
    constexpr int width = 200, height = 120;
    platform::ClientImage image(width, height, 14);
    std::vector<std::uint32_t> plain(static_cast<std::size_t>(width) * height, platform::palette_colour(14));
    const auto at = [&](int x, int y) -> std::uint32_t& { return plain[static_cast<std::size_t>(y) * width + x]; };

    platform::Bitmap sheets[2];
    for (int i = 0; i < 2; ++i) {
        sheets[i].create_blank(90, 90);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 90; ++x)
                sheets[i].set_pixel(x, y, 0x030507u * static_cast<std::uint32_t>((x * (i + 2) + y) % 50));
    }
    // Two places that overlap, one of them cut by the image's right edge.
    struct Place {
        int sheet, sx, sy, w, h, dx, dy;
    };
    const Place places[] = {{0, 0, 0, 80, 80, 8, 8}, {1, 10, 5, 80, 70, 150, 30}, {0, 20, 20, 70, 70, 60, 40}};
    // Frames inside the first place, crossing into the others, and outside the image.
    struct Box {
        int x1, y1, x2, y2;
    };
    const Box frames[] = {{10, 10, 41, 41},  {11, 11, 40, 40},     {42, 10, 73, 41}, {43, 11, 72, 40},
                          {70, 30, 160, 70}, {190, 100, 230, 140}, {30, 30, 30, 30}};

    const auto copy = [&](const Place& p) {
        image.copy_bitmap(sheets[p.sheet], p.sx, p.sy, p.w, p.h, p.dx, p.dy);
        for (int y = std::max(p.dy, 0); y < std::min(p.dy + p.h, height); ++y)
            for (int x = std::max(p.dx, 0); x < std::min(p.dx + p.w, width); ++x) {
                const int sx = p.sx + x - p.dx, sy = p.sy + y - p.dy;
                const platform::Bitmap& b = sheets[p.sheet];
                at(x, y) = sx < b.width() && sy < b.height() ? b.pixel(sx, sy) & 0xFFFFFF : 0;
            }
    };
    const auto xor_frame = [&](const Box& f) {
        image.xor_frame(f.x1, f.y1, f.x2, f.y2);
        for (int y = f.y1; y <= f.y2; ++y)
            for (int x = f.x1; x <= f.x2; ++x)
                if ((x == f.x1 || x == f.x2 || y == f.y1 || y == f.y2) && x < width && y < height)
                    at(x, y) ^= 0xFFFFFF;
    };
    const auto expect_plain = [&](int step) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(image.pixel(x, y), at(x, y)) << "step " << step << " at " << x << "," << y;
    };

    std::mt19937 random(16);
    for (int step = 0; step < 600; ++step) {
        const unsigned what = random() % 100;
        if (what < 35) {
            copy(places[random() % 100 < 70 ? 0 : random() % 3]);
        } else if (what < 80) {
            xor_frame(frames[random() % 100 < 60 ? random() % 2 : random() % 7]);
        } else if (what < 88) {
            const int x = static_cast<int>(random() % width), y = static_cast<int>(random() % height);
            image.fill_box(x, y, x + 20, y + 3, 4);
            for (int yy = y; yy <= std::min(y + 3, height - 1); ++yy)
                for (int xx = x; xx <= std::min(x + 20, width - 1); ++xx)
                    at(xx, yy) = platform::palette_colour(4);
        } else if (what < 92) {
            sheets[random() % 2].set_pixel(static_cast<int>(random() % 40), static_cast<int>(random() % 40), 0x00FF00u);
        } else {
            image.settle();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(image.image().pixel(x, y) & 0xFFFFFFu, at(x, y)) << "step " << step;
        }
        expect_plain(step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace
