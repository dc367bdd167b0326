#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/client_image.h"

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

}  // namespace
