#include "platform/window/window_input.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace platform {

WindowInput::WindowInput(QWidget* window, Raise raise) : window_(window), raise_(std::move(raise))
{
    qApp->installEventFilter(this);
}

WindowInput::~WindowInput() { qApp->removeEventFilter(this); }

void WindowInput::add_scroll_bar(QObject* bar) { scroll_bars_.insert(bar); }

void WindowInput::add_text_box(QObject* box, std::string focus_in_event, std::string focus_out_event)
{
    text_boxes_[box] = {std::move(focus_in_event), std::move(focus_out_event)};
}

void WindowInput::set_pointer(QPointF global) { set_local_pointer(window_->mapFromGlobal(global)); }

void WindowInput::set_local_pointer(QPointF local)
{
    const auto clamp16 = [](double v) {
        return static_cast<std::int16_t>(std::clamp(std::floor(v), -32768.0, 32767.0));
    };
    pointer_ = {clamp16(local.x()), clamp16(local.y())};
}

namespace {

// Left of the edit view and above both: outside every view.
constexpr PointerPosition outside_views{-1, -1};

}  // namespace

bool WindowInput::left_button_down() const { return left_.asked(); }

bool WindowInput::right_button_down() const { return right_.asked(); }

void WindowInput::release_button()
{
    left_.lost();
    right_.lost();
    stroke_.clear();
    stroke_news_ = false;
    stroke_begun_ = false;
}

void WindowInput::sample_pointer()
{
    const QPoint global = QCursor::pos(window_->screen());
    QWindow* const handle = window_->windowHandle();
    if (handle != nullptr && window_->isVisible() && QGuiApplication::topLevelAt(global) == handle)
        set_pointer(global);
    else
        pointer_ = outside_views;
}

void WindowInput::pause_begins()
{
    button_pause_begins();
    keys_.pause_begins();
}

void WindowInput::button_pause_begins()
{
    left_.pause_begins();
    right_.pause_begins();
}

std::vector<StrokePoint> WindowInput::take_stroke()
{
    std::vector<StrokePoint> taken;
    taken.swap(stroke_);
    return taken;
}

// Taken in every pass; should nobody take them for long, the newest place
// replaces the one before, which the straight line between them stands for.
void WindowInput::add_stroke_point(bool press, std::uint64_t time)
{
    constexpr std::size_t most_points = 4096;
    if (!press && !stroke_.empty() && !stroke_.back().press && stroke_.size() >= most_points)
        stroke_.back().at = pointer_;
    else
        stroke_.push_back({pointer_, press});
    stroke_news_ = true;
    stroke_begun_ = true;
    stroke_at_ = pointer_;
    stroke_time_ = time;
}

// A server that falls behind merges the moves waiting for it into the last
// one: the places in between come back from its history, so that the stroke
// goes around a turn rather than across it. Asked only when the pointer
// jumped, which a steady stroke seldom does.
void WindowInput::add_merged_moves(std::uint64_t time)
{
    if (!history_ || !stroke_begun_ ||
        (std::abs(pointer_.x - stroke_at_.x) <= 1 && std::abs(pointer_.y - stroke_at_.y) <= 1))
        return;
    const PointerPosition here = pointer_;
    for (const PointerPosition place : places_between(history_(stroke_time_, time), stroke_at_, here)) {
        pointer_ = place;
        add_stroke_point(false, time);
    }
    pointer_ = here;
}

void WindowInput::reset()
{
    release_button();
    keys_.release_all();
}

// With Ctrl down, each notch of the wheel over the window is a chord at the
// place the pointer is; a touchpad's small steps add up to notches.
void WindowInput::wheel_event(QWheelEvent* event)
{
    if (modal_ || !event->modifiers().testFlag(Qt::ControlModifier)) {
        wheel_rest_ = 0;
        return;
    }
    set_local_pointer(event->position());
    constexpr int notch = 120;
    wheel_rest_ += event->angleDelta().y();
    const int notches = wheel_rest_ / notch;
    wheel_rest_ -= notches * notch;
    if (notches != 0)
        keys_.add_wheel_chord(notches);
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
        if (object->isWidgetType())
            keys_.record(*key_event, !modal_ && static_cast<QWidget*>(object)->window() == window_);
        // Only focus moves reach a focused scroll bar: the polled keys must
        // not also move it.
        if (event->type() == QEvent::KeyPress && scroll_bars_.count(object) != 0)
            return key_event->key() != Qt::Key_Tab && key_event->key() != Qt::Key_Backtab;
        return false;
    }
    case QEvent::Wheel:
        if (object == window_)
            wheel_event(static_cast<QWheelEvent*>(event));
        return scroll_bars_.count(object) != 0;
    case QEvent::ContextMenu:
        return scroll_bars_.count(object) != 0;
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Hide:
        // Keys held when a modal box opens stay down through it.
        if (object == window_ && !modal_)
            reset();
        return false;
    case QEvent::WindowActivate:
        if (object == window_)
            keys_.keyboard_returned();
        return false;
    case QEvent::Leave:
        // Out of the window with the button up, the pointer is over no view.
        if (object == window_ && !left_.down && !right_.down)
            pointer_ = outside_views;
        return false;
    case QEvent::Enter:
        if (object == window_)
            set_pointer(static_cast<QEnterEvent*>(event)->globalPosition());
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
    const bool ours = target == window_ || target->window() == window_;
    // Over the window itself the event's own place is the client place; only
    // a control's needs mapping.
    if (target == window_)
        set_local_pointer(event->position());
    else if (ours)
        set_pointer(event->globalPosition());
    switch (event->type()) {
    case QEvent::MouseMove:
        // A release that went elsewhere must not leave the button down.
        if (!event->buttons().testFlag(Qt::LeftButton))
            left_.released();
        else if (left_.down && ours) {
            add_merged_moves(event->timestamp());
            add_stroke_point(false, event->timestamp());
        }
        if (!event->buttons().testFlag(Qt::RightButton))
            right_.released();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Only presses on the window itself, not on its controls, count.
        const bool on_window =
            target == window_ && window_->childAt(window_->mapFromGlobal(event->globalPosition()).toPoint()) == nullptr;
        if (event->button() == Qt::LeftButton && on_window) {
            left_.pressed();
            add_stroke_point(true, event->timestamp());
        }
        if (event->button() == Qt::RightButton && on_window)
            right_.pressed();
        // Scroll bars work only with the left button.
        return scroll_bars_.count(object) != 0 && event->button() != Qt::LeftButton;
    }
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton)
            left_.released();
        if (event->button() == Qt::RightButton)
            right_.released();
        return false;
    default:
        return false;
    }
}

}  // namespace platform
