#pragma once
// Answers the program's modal windows from a script: a timer looks for the
// modal window that is up and runs the next step against it, one step per
// tick, so that a step may open a nested box and the next step answers that.
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace test {

class ModalDriver {
public:
    using Step = std::function<void(QWidget*)>;
    // With make_active, each step first makes the modal window the active
    // window, so that typed keys reach it on a platform that does not
    // activate a window when it is shown.
    explicit ModalDriver(std::vector<Step> steps, bool make_active = false);
    bool finished() const { return steps_.empty(); }

private:
    std::deque<Step> steps_;
    QTimer timer_;
};

}  // namespace test
