#pragma once
// The places the pointer passed, as the X server keeps them in its motion
// history. A server that falls behind merges the moves waiting in its queue
// into the last of them, so a fast stroke would run straight across a turn
// the hand went around; the history still holds every place in between.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/window/keys.h"

class QWidget;

namespace platform {

struct MotionPlace {
    std::uint64_t time = 0;  // server time, ms
    PointerPosition at;      // client pixels
};

// The places over the window from time `since` to `until`, both included,
// oldest first.
using MotionHistory = std::function<std::vector<MotionPlace>(std::uint64_t since, std::uint64_t until)>;

// The X server's history for the window; a source of no places off X11 or
// when the server keeps none.
MotionHistory server_motion_history(const QWidget& window);

// The places of a history strictly between the last place at `from` and
// the last place at `to` after it: those a move from `from` to `to` went
// through. None when the history holds no such pair.
std::vector<PointerPosition> places_between(const std::vector<MotionPlace>& history, PointerPosition from,
                                            PointerPosition to);

}  // namespace platform
