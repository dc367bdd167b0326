/*
 * Runs sheet-making functions through SheetJob and checks the outcome, the sheet and the progress
 * they leave. Most tests go through run(), which waits for the job and swaps its sheet out;
 * sources are numbered so that each pixel reveals the position it came from. Failing makers, a
 * held job and a finished percentage are covered as well.
 */
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/sheet_job.h"
#include "platform/runtime_error.h"

namespace {

using platform::Bitmap;
using platform::SheetJob;

constexpr std::uint32_t white = 0xFFFFFFFFu;

// A w x h bitmap whose every pixel tells where it is.
void numbered(Bitmap& b, int w, int h, std::uint32_t alpha = 0xFF)
{
    // The row sits above the low 8 bits and the column in them, so positions stay distinct only
    // while w is at most 256. With alpha 0x80, pixel (1, 1) is 0x80000101.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(alpha << 24 | static_cast<std::uint32_t>(y << 8 | x));
    b.adopt_pixels(w, h, std::move(pixels));
}

// The value numbered() gives an opaque pixel at this position; the two must use the same packing.
std::uint32_t at(int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x); }

// Callers' makers capture their source bitmaps by reference, so the job has to be over before this
// returns. After a failure, out receives the job's empty sheet.
SheetJob::Outcome run(const SheetJob::Make& make, Bitmap& out)
{
    SheetJob job(make, 0);
    job.wait();
    out.swap_image(job.sheet());
    return job.outcome();
}

TEST(SheetJob, AResizedSheetKeepsThePixelsWhereTheOffsetPutsThem)
{
    Bitmap from;
    numbered(from, 6, 4);
    struct Case {
        int width, height, dx, dy;
    };
    // Grown at each side, shrunk from the start (negative offsets), and moved
    // out of the canvas altogether.
    for (const Case c : {Case{8, 6, 0, 0}, {8, 6, 2, 2}, {4, 3, -2, -1}, {5, 5, 7, 0}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.dx << "," << c.dy);
        Bitmap made;
        ASSERT_EQ(run(
                      [&](Bitmap& sheet, SheetJob::Progress& progress) {
                          platform::make_resized(sheet, progress, from.share_pixels(), c.width, c.height, c.dx, c.dy);
                      },
                      made),
                  SheetJob::Outcome::Made);
        ASSERT_EQ(made.width(), c.width);
        ASSERT_EQ(made.height(), c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Maps a new pixel back to its source. With offset (-2, -1), new (0, 0) comes from
                // old (2, 1); with dx = 7 on a width of 5, fx runs from -7 to -3, so nothing of
                // the source is left.
                const int fx = x - c.dx, fy = y - c.dy;
                const bool inside = fx >= 0 && fy >= 0 && fx < 6 && fy < 4;
                ASSERT_EQ(made.pixel(x, y), inside ? at(fx, fy) : white) << x << "," << y;
            }
        EXPECT_TRUE(made.known_opaque());
    }

    // A sheet with a transparent pixel gets a transparent new area.
    Bitmap see_through;
    // Half-transparent throughout, so the area added by growing to 3 x 3 must be 0 instead of
    // white.
    numbered(see_through, 2, 2, 0x80);
    Bitmap made;
    run(
        [&](Bitmap& sheet, SheetJob::Progress& progress) {
            platform::make_resized(sheet, progress, see_through.share_pixels(), 3, 3, 0, 0);
        },
        made);
    EXPECT_EQ(made.pixel(2, 2), 0u);
    EXPECT_EQ(made.pixel(1, 1), 0x80000101u);
}

TEST(SheetJob, ACopyOverPutsTheClippedRectangleOverTheTopLeftCorner)
{
    Bitmap under, over;
    under.create_filled(5, 4, 0xFF112233u);
    // Only 2 rows high, so the 9 rows asked for below are cut to 2, while the 3 columns asked for
    // fit within its 7.
    numbered(over, 7, 2);
    Bitmap made;
    // Three columns asked for, two rows available.
    run(
        [&](Bitmap& sheet, SheetJob::Progress& progress) {
            platform::make_copied_over(sheet, progress, under.share_pixels(), over.share_pixels(), 3, 9);
        },
        made);
    ASSERT_EQ(made.width(), 5);
    ASSERT_EQ(made.height(), 4);
    EXPECT_EQ(made.pixel(0, 0), at(0, 0));
    EXPECT_EQ(made.pixel(2, 1), at(2, 1));
    // The first pixel right of the copied 3 x 2 rectangle, and on the next line the first below
    // it, still show the sheet underneath.
    EXPECT_EQ(made.pixel(3, 0), 0xFF112233u);
    EXPECT_EQ(made.pixel(0, 2), 0xFF112233u);
}

TEST(SheetJob, FailuresAndAStopEndTheJobWithTheSheetEmpty)
{
    struct Case {
        const char* what;
        SheetJob::Make make;
        SheetJob::Outcome outcome;
    };
    // Each maker fails differently: bad_alloc has an outcome of its own, while an unreadable file
    // and a width of 0 both end as Failed.
    const Case cases[] = {
        {"no memory", [](Bitmap&, SheetJob::Progress&) { throw std::bad_alloc(); }, SheetJob::Outcome::OutOfMemory},
        {"a runtime error", [](Bitmap& sheet, SheetJob::Progress&) { sheet.load("/nonexistent/sheet.png"); },
         SheetJob::Outcome::Failed},
        {"a size out of range",
         [](Bitmap& sheet, SheetJob::Progress& progress) { platform::make_filled(sheet, progress, 0, 5, white); },
         SheetJob::Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap made;
        EXPECT_EQ(run(c.make, made), c.outcome);
        EXPECT_FALSE(made.holds_image());
    }

    // Let go before it began, a held job stops at once; so does one ended.
    auto job = std::make_unique<SheetJob>(
        [](Bitmap& sheet, SheetJob::Progress& progress) { platform::make_filled(sheet, progress, 4096, 4096, white); },
        4096, true);
    // Held by the last constructor argument, the job is still unfinished after 20 ms and reports
    // Running.
    EXPECT_FALSE(job->wait_for(std::chrono::milliseconds(20)));
    EXPECT_EQ(job->outcome(), SheetJob::Outcome::Running);
    // Destroying the held job must return without it ever being released; a destructor that waited
    // for the work would hang the test here.
    job.reset();
}

TEST(SheetJob, AFilledSheetReportsItsRows)
{
    // The 200 passed after the maker equals the sheet's rows, so a finished fill comes to exactly
    // 100 percent.
    SheetJob job([](Bitmap& sheet,
                    SheetJob::Progress& progress) { platform::make_filled(sheet, progress, 300, 200, 0xFF445566u); },
                 200);
    job.wait();
    EXPECT_EQ(job.outcome(), SheetJob::Outcome::Made);
    EXPECT_EQ(job.percent(), 100);
    EXPECT_EQ(job.sheet().pixel(299, 199), 0xFF445566u);
    EXPECT_TRUE(job.sheet().known_opaque());
}

}  // namespace
