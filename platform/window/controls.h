#pragma once
// The controls of a window, each made from its description: what the program
// reads and sets on them, and how a click, a scroll or a new text becomes a
// control event.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/form_description.h"

class QProxyStyle;
class QWidget;

namespace platform {

class Control {
public:
    virtual ~Control() = default;
    const ControlDescription& description() const { return description_; }
    // The toolkit widget behind the control, for tests that click it.
    QWidget* widget() const { return widget_; }
    // The text shown while the pointer rests on the control.
    void set_tool_tip(std::string_view utf8);
    // A new place and size in client pixels (the window was resized).
    void set_geometry(int x, int y, int width, int height);

protected:
    Control(ControlDescription description, QWidget* widget) : description_(std::move(description)), widget_(widget) {}

private:
    ControlDescription description_;
    QWidget* widget_;
};

class ScrollBar : public Control {
public:
    // Neither raises a change event. A maximum below the minimum and a
    // position outside the range are passed on to the toolkit as they are.
    void set_range(int minimum, int maximum);
    void set_position(int position);
    // How far a click in the trough moves the position.
    void set_trough_step(int step);
    int position() const;
    int minimum() const;
    int maximum() const;
    int trough_step() const;

protected:
    using Control::Control;
};

class TextBox : public Control {
public:
    void set_text(std::string_view utf8);
    std::string text() const;

protected:
    using Control::Control;
};

// Makes the controls of a window as its children. The toolkit's signals only
// hand the control's declared event to raise; the window queues it.
class ControlMaker {
public:
    using Raise = std::function<void(const std::string& event_name)>;

    explicit ControlMaker(Raise raise);
    ~ControlMaker();
    ControlMaker(const ControlMaker&) = delete;
    ControlMaker& operator=(const ControlMaker&) = delete;

    // The scroll bars made use a style of the maker's: it outlives them.
    std::unique_ptr<Control> make(const ControlDescription& description, QWidget* window);

private:
    Raise raise_;
    std::unique_ptr<QProxyStyle> scroll_bar_style_;
};

}  // namespace platform
