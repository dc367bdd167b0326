/*
 * Runs a maker function on a worker thread and supplies three makers that build whole sheets. The
 * thread waits while the job is held, then make_here calls the maker and turns its exceptions into
 * an outcome, which run publishes through done_. Owner and worker share the two atomics in
 * progress_ during the work; sheet_ and reason_ are written by the worker without the lock, so
 * they may be read only once done() is true. The makers append rows to a vector of their own and
 * hand it over at the end, so one that returns early leaves the sheet untouched.
 */
#include "platform/image/sheet_job.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/image/bmp_rows.h"
#include "platform/image/pixel_rect.h"
#include "platform/runtime_error.h"

namespace platform {

SheetJob::SheetJob(Make make, int rows, bool held) : make_(std::move(make)), rows_(rows), held_(held)
{
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, as a small one is.
        outcome_ = make_here(make_, sheet_, progress_, reason_);
        // The release store pairs with the acquire load in done(): whoever sees true also sees the
        // outcome, reason and sheet written before it.
        done_.store(true, std::memory_order_release);
    }
}

// Clearing held_ matters as much as setting stop: a job never released would otherwise sleep on in
// run, and join would never return. The thread is not joinable when the constructor did the work
// itself.
SheetJob::~SheetJob()
{
    {
        std::lock_guard lock(mutex_);
        progress_.stop.store(true, std::memory_order_relaxed);
        held_ = false;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

SheetJob::Outcome SheetJob::make_here(const Make& make, Bitmap& sheet, Progress& progress, std::string& reason)
{
    // Whatever fails is the job's outcome: nothing may end the thread but
    // the end of its work.
    Outcome failure = Outcome::Failed;
    try {
        make(sheet, progress);
        // A stop that arrives after the last row still counts: the finished sheet is dropped and
        // the outcome is Stopped.
        if (progress.stop.load(std::memory_order_relaxed)) {
            sheet.release();
            return Outcome::Stopped;
        }
        // The catch of bad_alloc must stay ahead of std::exception, its base class, or running out
        // of memory would be reported as Failed.
        return Outcome::Made;
    } catch (const std::bad_alloc&) {
        reason = "not enough memory";
        failure = Outcome::OutOfMemory;
    } catch (const std::exception& error) {
        reason = error.what();
    }
    sheet.release();
    return failure;
}

void SheetJob::run()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !held_; });
    }
    const Outcome outcome = make_here(make_, sheet_, progress_, reason_);
    // The maker's snapshots go with it, before the sheet they share is
    // handed back: the pixels are the sheet's own again.
    make_ = nullptr;
    std::lock_guard lock(mutex_);
    outcome_ = outcome;
    // Set under the mutex, so that a waiter cannot test done() and then fall asleep between this
    // store and the notification.
    done_.store(true, std::memory_order_release);
    changed_.notify_all();
}

void SheetJob::release()
{
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

bool SheetJob::wait_for(std::chrono::milliseconds time)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, time, [this] { return done(); });
}

void SheetJob::wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done(); });
}

int SheetJob::percent() const
{
    if (rows_ <= 0)
        return -1;
    // Widened to 64 bits before the multiplication, which would overflow an int above 21,474,836
    // rows. Rounds down: 64 of 300 rows gives 21.
    return static_cast<int>(std::int64_t{progress_.rows_done.load(std::memory_order_relaxed)} * 100 / rows_);
}

namespace {

// Rows made between two looks at whether to stop.
constexpr int rows_per_look = 64;

bool stopping(const SheetJob::Progress& progress) { return progress.stop.load(std::memory_order_relaxed); }

// Checks the size before multiplying it out. The makers insert at the end, so the vector has to
// come back empty, with its room only reserved.
std::vector<std::uint32_t> room_for(int width, int height)
{
    if (!image_size_allowed(width, height))
        throw RuntimeError("bitmap size out of range");
    std::vector<std::uint32_t> pixels;
    bmp::reserve_huge(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return pixels;
}

bool any_transparent(const BitmapSnapshot& image)
{
    if (!image.transparent)
        return false;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // ANDing the pixels keeps the top byte at 0xFF only if every alpha is 0xFF: 0xFF102030 and
    // 0x80FFFFFF leave 0x80, so the answer is true.
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i)
        all &= image.pixels[i];
    return (all >> 24) != 0xFF;
}

}  // namespace

void make_filled(Bitmap& sheet, SheetJob::Progress& progress, int width, int height, std::uint32_t argb)
{
    std::vector<std::uint32_t> pixels = room_for(width, height);
    for (int y = 0; y < height && !stopping(progress); y += rows_per_look) {
        const int rows = std::min(rows_per_look, height - y);
        pixels.insert(pixels.end(), static_cast<std::size_t>(rows) * static_cast<std::size_t>(width), argb);
        progress.rows_done.store(y + rows, std::memory_order_relaxed);
    }
    // A stopped loop leaves fewer than width * height pixels, which must not be adopted.
    if (!stopping(progress))
        sheet.adopt_pixels(width, height, std::move(pixels), (argb >> 24) == 0xFF);
}

void make_resized(Bitmap& sheet, SheetJob::Progress& progress, const BitmapSnapshot& from, int width, int height,
                  int dx, int dy)
{
    const bool transparent = any_transparent(from);
    const std::uint32_t background = transparent ? 0x00000000u : 0xFFFFFFFFu;
    std::vector<std::uint32_t> pixels = room_for(width, height);
    // The columns of the canvas that the old pixels cover, the same in every row they reach.
    const int x1 = std::clamp(dx, 0, width);
    // With dx = -20, an old width of 100 and a canvas 50 wide, x1 is 0 and x2 is 50, so old
    // columns 20 to 69 are copied.
    const int x2 = std::clamp(dx + from.width, 0, width);
    for (int y = 0; y < height; ++y) {
        if (y % rows_per_look == 0) {
            if (stopping(progress))
                return;
            progress.rows_done.store(y, std::memory_order_relaxed);
        }
        const int from_y = y - dy;
        // Rows above or below the old image, or a canvas wholly to one side of it, are plain
        // background. Either path appends exactly width pixels.
        if (from_y < 0 || from_y >= from.height || x1 >= x2) {
            pixels.insert(pixels.end(), static_cast<std::size_t>(width), background);
            continue;
        }
        const std::uint32_t* row = from.pixels + static_cast<std::size_t>(from_y) * from.width;
        pixels.insert(pixels.end(), static_cast<std::size_t>(x1), background);
        pixels.insert(pixels.end(), row + (x1 - dx), row + (x2 - dx));
        pixels.insert(pixels.end(), static_cast<std::size_t>(width - x2), background);
    }
    progress.rows_done.store(height, std::memory_order_relaxed);
    // A snapshot flagged transparent whose pixels all prove opaque gets a white background, yet
    // the sheet is still not declared opaque.
    sheet.adopt_pixels(width, height, std::move(pixels), !transparent && !from.transparent);
}

void make_copied_over(Bitmap& sheet, SheetJob::Progress& progress, const BitmapSnapshot& under,
                      const BitmapSnapshot& over, int width, int height)
{
    std::vector<std::uint32_t> pixels = room_for(under.width, under.height);
    // Negative sizes become 0 and copy nothing. With width 120, over 80 wide and under 100 wide,
    // across is 80 and columns 80 to 99 stay under's.
    const int across = std::clamp(std::min(width, over.width), 0, under.width);
    const int down = std::clamp(std::min(height, over.height), 0, under.height);
    for (int y = 0; y < under.height; ++y) {
        if (y % rows_per_look == 0) {
            if (stopping(progress))
                return;
            progress.rows_done.store(y, std::memory_order_relaxed);
        }
        const std::uint32_t* row = under.pixels + static_cast<std::size_t>(y) * under.width;
        int x = 0;
        if (y < down) {
            const std::uint32_t* top = over.pixels + static_cast<std::size_t>(y) * over.width;
            // Pixels of over replace those below whatever their alpha; nothing is blended.
            pixels.insert(pixels.end(), top, top + across);
            x = across;
        }
        pixels.insert(pixels.end(), row + x, row + under.width);
    }
    progress.rows_done.store(under.height, std::memory_order_relaxed);
    sheet.adopt_pixels(under.width, under.height, std::move(pixels), !under.transparent && !over.transparent);
}

}  // namespace platform
