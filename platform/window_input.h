#pragma once
// What the application's events say about one window, recorded as they pass:
// the pointer, the left button, the polled keys, focus moving in and out of
// its text boxes. Scroll bars take only left-button clicks and focus moves;
// the rest is swallowed before it reaches them.
#include <QObject>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/key_state.h"
#include "platform/keys.h"

class QMouseEvent;
class QPointF;
class QWidget;

namespace platform {

class WindowInput final : public QObject {
public:
    using Raise = std::function<void(const std::string& event_name)>;

    // Watches every event of the application while it lives.
    WindowInput(QWidget* window, Raise raise);
    ~WindowInput() override;

    void add_scroll_bar(QObject* bar);
    // Focus moving into and out of the box raises these events.
    void add_text_box(QObject* box, std::string focus_in_event, std::string focus_out_event);

    // In client pixels, as last reported (also outside the window while the
    // button is held).
    PointerPosition pointer_position() const { return pointer_; }
    bool left_button_down() const { return left_down_; }
    bool key_down(Key key) const { return keys_.down(key); }
    // Whatever the pointer did meanwhile, the button is not held (a modal
    // box stopped the loop).
    void release_button() { left_down_ = false; }

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool mouse_event(QObject* object, QMouseEvent* event);
    void set_pointer(QPointF global);
    void reset();

    QWidget* window_;
    Raise raise_;
    std::set<QObject*> scroll_bars_;
    std::map<QObject*, std::pair<std::string, std::string>> text_boxes_;  // focus in, focus out
    PointerPosition pointer_;
    bool left_down_ = false;
    KeyState keys_;
};

}  // namespace platform
