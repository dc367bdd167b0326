#pragma once
// Saves of bitmaps in a thread of their own, so that the window keeps drawing
// and answering while a large sheet is encoded. Each save writes the snapshot
// it was given (the bitmap as it was when the save was asked for); saves run
// one after another in the order asked, and their outcomes come back in that
// order, each with the ticket it was asked with.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/bitmap.h"

namespace platform {

class BackgroundSaves {
public:
    // What a save stands for, handed back with its outcome: the file it
    // writes, and the sheet and the step of that sheet's history it holds
    // (numbers the caller gives them).
    struct Ticket {
        std::string file_name;
        std::uint64_t step = 0;
        std::uint64_t sheet = 0;
    };
    struct Outcome {
        Ticket ticket;
        bool saved = false;
        std::string file;  // when not saved: the file and why
        std::string reason;
    };
    struct Progress {
        bool running = false;
        std::chrono::steady_clock::duration running_for{};
        int rows_done = 0;
        int rows = 0;
    };

    BackgroundSaves() = default;
    // Waits for the saves still queued.
    ~BackgroundSaves();
    BackgroundSaves(const BackgroundSaves&) = delete;
    BackgroundSaves& operator=(const BackgroundSaves&) = delete;

    // Writes the snapshot to ticket.file_name; a name ending in ".tsx" saves
    // a tileset of tile x tile pixel tiles and its image (tileset.h).
    void start(BitmapSnapshot snapshot, Ticket ticket, int tile = 32);
    // The saves that ended since the last call, in the order they were asked.
    std::vector<Outcome> take_finished();
    // Waits until every save asked for has ended, or at most the time given;
    // true when none is left.
    void wait();
    bool wait_for(std::chrono::milliseconds time);
    // Whether a save is queued or running, and how far the running one is.
    bool busy();
    // Whether a save asked for writes that file and has not been handed back
    // by take_finished yet.
    bool writes_to(const std::string& file_name);
    Progress progress();
    // True when every save asked for has ended and been handed back by
    // take_finished; asked without the lock.
    bool all_taken() const { return untaken_.load(std::memory_order_acquire) == 0; }

private:
    struct Job {
        BitmapSnapshot snapshot;
        Ticket ticket;
        int tile = 32;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::deque<Job> queue_;  // the front one is being written while running_
    bool running_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point started_;
    std::atomic<int> rows_done_{0};
    std::vector<Outcome> finished_;
    // Saves asked for and not yet handed back by take_finished: while there
    // are none, take_finished and progress answer without the lock (they are
    // asked in every pass of the main loop).
    std::atomic<std::size_t> untaken_{0};
    std::thread thread_;  // started with the first save
};

}  // namespace platform
