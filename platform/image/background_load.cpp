/*
 * The reader thread alone touches the image and the stored exception until a join hands both over
 * to the calling thread.
 */
#include "platform/image/background_load.h"

#include <utility>

namespace platform {

BackgroundLoad::BackgroundLoad(std::string path) : path_(std::move(path))
{
    reader_ = std::thread([this] {
        try {
            image_.load(path_);
        } catch (...) {
            // Handed to the caller as it was raised.
            failure_ = std::current_exception();
        }
        // Set after a failure as well, so done() means ended, not loaded.
        done_.store(true, std::memory_order_release);
    });
}

BackgroundLoad::~BackgroundLoad()
{
    if (reader_.joinable())
        reader_.join();
}

void BackgroundLoad::take(Bitmap& target)
{
    if (reader_.joinable())
        reader_.join();
    if (failure_)
        std::rethrow_exception(failure_);
    target.swap_image(image_);
}

}  // namespace platform
