/*
 * Checks that an image read begun by constructing a BackgroundLoad ends in take(), which either
 * fills the caller's bitmap or throws the read's own error and leaves the bitmap empty, and that
 * an object may also go away without a take().
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/image/background_load.h"
#include "platform/image/bitmap.h"
#include "platform/runtime_error.h"
#include "support/program.h"

namespace {

class BackgroundLoadTest : public ::testing::Test {
protected:
    test::ScopedWorkDir dir;
};

TEST_F(BackgroundLoadTest, TheImageReadGoesToTheTakerAsALoadWouldGiveIt)
{
    test::write_solid_bmp(dir.file("red.bmp"), 40, 24, 0xFF0000);
    platform::BackgroundLoad load(dir.file("red.bmp"));
    platform::Bitmap sheet;
    // done() is asked only after take(), when the read must be over, so the check doesn't depend
    // on timing.
    load.take(sheet);
    EXPECT_TRUE(load.done());
    ASSERT_TRUE(sheet.holds_image());
    EXPECT_EQ(sheet.width(), 40);
    EXPECT_EQ(sheet.height(), 24);
    EXPECT_EQ(sheet.pixel(39, 23), 0xFFFF0000u);
}

TEST_F(BackgroundLoadTest, AFailedReadIsTheLoadsOwnErrorAndLeavesTheTakerEmpty)
{
    // The error keeps its type: the caller tells a missing file from a damaged one.
    platform::BackgroundLoad missing(dir.file("none.bmp"));
    platform::Bitmap sheet;
    try {
        missing.take(sheet);
        FAIL() << "a missing file was taken";
    } catch (const platform::ReadError& error) {
        EXPECT_TRUE(error.missing());
    }
    EXPECT_FALSE(sheet.holds_image());

    test::write_bytes(dir.file("broken.bmp"), "BM not a bitmap at all");
    platform::BackgroundLoad broken(dir.file("broken.bmp"));
    // The same sheet can be used again, since the failed take() before left it without an image.
    EXPECT_THROW(broken.take(sheet), platform::RuntimeError);
    EXPECT_FALSE(sheet.holds_image());
}

TEST_F(BackgroundLoadTest, ALoadNobodyTakesEndsWithItsObject)
{
    test::write_solid_bmp(dir.file("red.bmp"), 2048, 2048, 0xFF0000);
    {
        // The image is large, so that the read may still be running when the block ends and the
        // destructor has to deal with it.
        platform::BackgroundLoad load(dir.file("red.bmp"));
    }
    SUCCEED();
}

}  // namespace
