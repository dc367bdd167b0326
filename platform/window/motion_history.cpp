/*
 * Asks the X server where the pointer went over a window and cuts out the stretch between two
 * known positions. server_motion_history hands back a function that queries the server anew at
 * each call, or one that yields no places without X11 or a motion buffer. places_between works on
 * a list alone, oldest first, matching positions and not times.
 */
#include "platform/window/motion_history.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

#if defined(QUILLOX_HAVE_X11)
#include <X11/Xlib.h>
#endif

namespace platform {

namespace {

bool same(PointerPosition a, PointerPosition b) { return a.x == b.x && a.y == b.y; }

}  // namespace

MotionHistory server_motion_history(const QWidget& window)
{
#if defined(QUILLOX_HAVE_X11)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (display && XDisplayMotionBufferSize(display) > 0) {
        // The returned function keeps this pointer, so the widget must outlive it.
        const QWidget* shown = &window;
        return [display, shown](std::uint64_t since, std::uint64_t until) {
            std::vector<MotionPlace> places;
            int count = 0;
            // Time 0 means "now" to the server: the history starts at 1.
            XTimeCoord* kept = XGetMotionEvents(display, static_cast<Window>(shown->winId()),
                                                static_cast<Time>(std::max<std::uint64_t>(since, 1)),
                                                static_cast<Time>(until), &count);
            if (!kept)
                return places;
            // The server's places are device pixels; the stroke's, client pixels.
            const double ratio = shown->devicePixelRatioF();
            // Rounds down, not towards zero, so a place just left of or above the window stays
            // negative: at ratio 2, -1 gives -1, not 0.
            const auto client = [ratio](short v) {
                return static_cast<std::int16_t>(std::clamp(std::floor(v / ratio), -32768.0, 32767.0));
            };
            places.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                places.push_back({static_cast<std::uint64_t>(kept[i].time), {client(kept[i].x), client(kept[i].y)}});
            XFree(kept);
            return places;
        };
    }
#else
    (void)window;
#endif
    return [](std::uint64_t, std::uint64_t) { return std::vector<MotionPlace>(); };
}

std::vector<PointerPosition> places_between(const std::vector<MotionPlace>& history, PointerPosition from,
                                            PointerPosition to)
{
    const auto at = [](PointerPosition p) { return [p](const MotionPlace& place) { return same(place.at, p); }; };
    const auto last_to = std::find_if(history.rbegin(), history.rend(), at(to));
    if (last_to == history.rend())
        return {};
    // The search goes on from the entry older than `to`, so equal ends need two entries.
    const auto last_from = std::find_if(last_to + 1, history.rend(), at(from));
    if (last_from == history.rend())
        return {};
    std::vector<PointerPosition> between;
    // base() points one past its element: from, p, q, to gives p and q, and adjacent ends give
    // nothing.
    for (auto place = last_from.base(); place != last_to.base() - 1; ++place)
        between.push_back(place->at);
    return between;
}

}  // namespace platform
