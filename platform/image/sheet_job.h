#pragma once
// A whole sheet made in a thread of its own (filled, resized, copied onto, or
// read from a file), so that the window goes on answering while a large sheet
// is prepared. The sheet in place is only read, through a snapshot; the caller
// puts the sheet made in its place once the job is done.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/image/bitmap.h"

namespace platform {

class SheetJob {
public:
    // What the maker reports and looks at while it works: the rows made so
    // far, and whether to stop (it then returns early, the sheet left empty).
    struct Progress {
        std::atomic<int> rows_done{0};
        std::atomic<bool> stop{false};
    };
    // Fills the empty bitmap. Running out of memory, or a runtime error,
    // ends the job with that outcome and the bitmap empty.
    using Make = std::function<void(Bitmap& sheet, Progress& progress)>;

    enum class Outcome { Running, Made, OutOfMemory, Failed, Stopped };

    // Starts make in a thread at once; rows is how many make reports in all
    // (0: not known). A held job waits to begin until released (tests).
    SheetJob(Make make, int rows, bool held = false);
    // Stops the job and waits for it: none is left running.
    ~SheetJob();
    SheetJob(const SheetJob&) = delete;
    SheetJob& operator=(const SheetJob&) = delete;

    // Runs make here and now, as the thread would.
    static Outcome make_here(const Make& make, Bitmap& sheet, Progress& progress, std::string& reason);

    void release();
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Waits until done, or at most the time given; true when done.
    bool wait_for(std::chrono::milliseconds time);
    void wait();
    std::chrono::steady_clock::duration running_for() const { return std::chrono::steady_clock::now() - started_; }
    // The share made, 0 to 100, or -1 when not known.
    int percent() const;

    // Once done: how it ended, why it failed, and the sheet made.
    Outcome outcome() const { return done() ? outcome_ : Outcome::Running; }
    const std::string& reason() const { return reason_; }
    Bitmap& sheet() { return sheet_; }

private:
    void run();

    Make make_;
    int rows_ = 0;
    Progress progress_;
    Bitmap sheet_;
    Outcome outcome_ = Outcome::Running;
    std::string reason_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The makers of the whole-sheet commands. Each writes every pixel of the new
// sheet once, row by row, and reads each pixel it keeps once: memory speed.
//
// A width x height sheet of argb.
void make_filled(Bitmap& sheet, SheetJob::Progress& progress, int width, int height, std::uint32_t argb);
// The pixels of from on a width x height canvas with from's top-left corner
// at (dx, dy); the rest is white, or transparent when from has a transparent
// pixel.
void make_resized(Bitmap& sheet, SheetJob::Progress& progress, const BitmapSnapshot& from, int width, int height,
                  int dx, int dy);
// The sheet under with the width x height rectangle at the top-left corner of
// over (clipped to both) put over its own top-left corner.
void make_copied_over(Bitmap& sheet, SheetJob::Progress& progress, const BitmapSnapshot& under,
                      const BitmapSnapshot& over, int width, int height);

}  // namespace platform
