#pragma once
// What the application's events say about one window, recorded as they pass:
// the pointer, the left and right buttons, the polled keys, focus moving in and out of
// its text boxes. Scroll bars take only left-button clicks and focus moves;
// the rest is swallowed before it reaches them.
#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/key_state.h"
#include "platform/window/keys.h"
#include "platform/window/motion_history.h"

class QMouseEvent;
class QWheelEvent;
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
    // button is held). Once the pointer left the window with the button up,
    // a place outside both views.
    PointerPosition pointer_position() const { return pointer_; }
    // Down while held; a press released before anyone asked still counts as
    // down, until the next pause begins.
    bool left_button_down() const;
    // The same for the right button.
    bool right_button_down() const;
    // Every place reported while the left button was held, since the last
    // call, in order: where it went down and each move after it.
    std::vector<StrokePoint> take_stroke();
    // Whether the left button went down or the pointer moved with it held
    // since the last call.
    bool take_stroke_news() { return std::exchange(stroke_news_, false); }
    bool key_down(Key key) const { return keys_.down(key); }
    bool any_key_down() const { return keys_.any_down(); }
    std::optional<CtrlChord> take_ctrl_chord() { return keys_.take_chord(); }
    // Whatever the pointer did meanwhile, no button is held (a modal
    // box stopped the loop).
    void release_button();
    // A modal box has the keyboard from modal_begins to modal_ends: keys that
    // go down meanwhile belong to it, keys held before stay down.
    void modal_begins() { modal_ = true; }
    void modal_ends() { modal_ = false; }
    // The pointer's place asked of the windowing system now, not taken from
    // the events: a place over the window where no other window covers it,
    // else outside both views.
    void sample_pointer();
    // A pass's pause begins: presses already reported are no longer held down
    // for it. The same for the button alone when the pause goes on after it
    // ended early.
    void pause_begins();
    void button_pause_begins();

    // Where the places between two reported moves come from, for moves that
    // the windowing system merged while the program was behind.
    void set_motion_history(MotionHistory history) { history_ = std::move(history); }

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool mouse_event(QObject* object, QMouseEvent* event);
    void wheel_event(QWheelEvent* event);
    void set_pointer(QPointF global);
    void set_local_pointer(QPointF local);
    void add_stroke_point(bool press, std::uint64_t time);
    void add_merged_moves(std::uint64_t time);
    void reset();

    // One button as the passes see it. A press released before any pass
    // asked is a tap, reported down to the pass that asks next.
    struct ButtonLatch {
        bool down = false;
        bool tapped = false;
        mutable bool reported = false;

        void pressed()
        {
            down = true;
            reported = false;
        }
        void released()
        {
            if (down && !reported)
                tapped = true;
            down = false;
        }
        bool asked() const
        {
            const bool seen = down || tapped;
            if (seen)
                reported = true;
            return seen;
        }
        void pause_begins()
        {
            if (reported)
                tapped = false;
        }
        void lost() { down = tapped = false; }
    };

    QWidget* window_;
    Raise raise_;
    std::set<QObject*> scroll_bars_;
    std::map<QObject*, std::pair<std::string, std::string>> text_boxes_;  // focus in, focus out
    PointerPosition pointer_;
    ButtonLatch left_;
    ButtonLatch right_;
    std::vector<StrokePoint> stroke_;
    bool stroke_news_ = false;
    // The last place added to the stroke and when it was reported, taken or not.
    bool stroke_begun_ = false;
    PointerPosition stroke_at_;
    std::uint64_t stroke_time_ = 0;
    MotionHistory history_;
    bool modal_ = false;
    int wheel_rest_ = 0;  // eighths of a degree short of a notch
    KeyState keys_;
};

}  // namespace platform
