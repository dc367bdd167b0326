#pragma once
// A bitmap file read in a thread of its own, so that the window can be shown
// and painted while a large sheet is decoded. The image is taken over by the
// caller's bitmap object once it is read, without copying it.
#include <atomic>
#include <exception>
#include <string>
#include <thread>

#include "platform/image/bitmap.h"

namespace platform {

class BackgroundLoad {
public:
    // Starts reading path at once.
    explicit BackgroundLoad(std::string path);
    // Waits for the reader: a load is never left running.
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    bool done() const { return done_.load(std::memory_order_acquire); }
    // Waits until the file is read, then moves its image into target, which
    // must be empty. A file that could not be loaded is the runtime error
    // Bitmap::load would have raised, and leaves target empty.
    void take(Bitmap& target);

private:
    std::string path_;
    Bitmap image_;
    std::exception_ptr failure_;
    std::atomic<bool> done_{false};
    std::thread reader_;
};

}  // namespace platform
