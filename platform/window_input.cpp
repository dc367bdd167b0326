/*
 * Filters the application's events to keep a current picture of one window's input, which callers
 * poll between events. Each event passes through eventFilter before its receiver sees it: mouse
 * events go on to mouse_event, keys to the key state, and focus changes of registered text boxes
 * to the raise_ callback. Returning true swallows an event, which happens only to events meant for
 * registered scroll bars. Losing the window's focus clears whatever was held.
 */
#include "platform/window_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

WindowInput::WindowInput(QWidget* window, Raise raise) : window_(window), raise_(std::move(raise))
{
    qApp->installEventFilter(this);
}

WindowInput::~WindowInput() { qApp->removeEventFilter(this); }

void WindowInput::add_scroll_bar(QObject* bar) { scroll_bars_.insert(bar); }

// The box serves only as a key for comparing event receivers; adding the same box again replaces
// its two event names.
void WindowInput::add_text_box(QObject* box, std::string focus_in_event, std::string focus_out_event)
{
    text_boxes_[box] = {std::move(focus_in_event), std::move(focus_out_event)};
}

void WindowInput::set_pointer(QPointF global)
{
    const QPointF local = window_->mapFromGlobal(global);
    // Rounds down rather than towards zero, so that -0.5, just left of the window, becomes -1 and
    // not pixel 0. The clamp comes before the cast because a double outside the 16-bit range has
    // no defined conversion.
    const auto clamp16 = [](double v) {
        return static_cast<std::int16_t>(std::clamp(std::floor(v), -32768.0, 32767.0));
    };
    pointer_ = {clamp16(local.x()), clamp16(local.y())};
}

// Once the window is inactive, the releases of held keys and of the button may go elsewhere, so
// all are let go at once.
void WindowInput::reset()
{
    left_down_ = false;
    keys_.release_all();
}

bool WindowInput::eventFilter(QObject* object, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        return mouse_event(object, static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key_event = static_cast<QKeyEvent*>(event);
        // Qt hands a key event to the native window object first and then to a widget; counting
        // widgets only keeps the first delivery out.
        if (object->isWidgetType())
            keys_.record(*key_event);
        // Only focus moves reach a focused scroll bar: the polled keys must
        // not also move it.
        if (event->type() == QEvent::KeyPress && scroll_bars_.count(object) != 0)
            return key_event->key() != Qt::Key_Tab && key_event->key() != Qt::Key_Backtab;
        return false;
    }
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return scroll_bars_.count(object) != 0;
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Hide:
        // Only the window's own events count: hiding one of its controls passes through here too
        // and must not drop held keys.
        if (object == window_)
            reset();
        return false;
    case QEvent::ApplicationDeactivate:
        reset();
        return false;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (const auto box = text_boxes_.find(object); box != text_boxes_.end())
            raise_(event->type() == QEvent::FocusIn ? box->second.first : box->second.second);
        return false;
    default:
        return false;
    }
}

bool WindowInput::mouse_event(QObject* object, QMouseEvent* event)
{
    if (!object->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(object);
    // Controls inside the window move the pointer too; other top-level windows do not.
    const bool ours = target->window() == window_;
    if (ours)
        set_pointer(event->globalPosition());
    switch (event->type()) {
    case QEvent::MouseMove:
        // A release that went elsewhere must not leave the button down.
        if (!event->buttons().testFlag(Qt::LeftButton))
            left_down_ = false;
        return false;
    // Qt sends the second press of a double click as MouseButtonDblClick in place of a press, so
    // both must set the button down.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton && target == window_ &&
            window_->childAt(window_->mapFromGlobal(event->globalPosition()).toPoint()) == nullptr)
            left_down_ = true;
        // Scroll bars work only with the left button.
        return scroll_bars_.count(object) != 0 && event->button() != Qt::LeftButton;
    // Taken from any widget, ours or not, so that the button cannot stay down after a release over
    // another one.
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton)
            left_down_ = false;
        return false;
    default:
        return false;
    }
}

}  // namespace platform
