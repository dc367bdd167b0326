/*
 * A 20 ms timer runs the script: a tick that finds a visible modal window takes the front step off
 * the queue and runs it against that window; other ticks leave the queue alone.
 */
#include "support/modal_driver.h"

#include <QApplication>
#include <QWidget>

namespace test {

ModalDriver::ModalDriver(std::vector<Step> steps, bool make_active) : steps_(steps.begin(), steps.end())
{
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this, make_active] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || steps_.empty())
            return;
        // Moved out and popped before it runs, so finished() is already true during the last step.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (make_active)
            QApplication::setActiveWindow(modal);
        step(modal);
    });
    timer_.start();
}

}  // namespace test
