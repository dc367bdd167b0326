/*
 * Shows a ClientImage in a top-level window and passes closing and resizing on to the callbacks
 * given at construction. Painting copies the damaged part of the image, fills what lies beyond it
 * and, on scaled screens, draws the texts again. A centred window is placed in two steps:
 * place_centred() goes by the image's size, then the first move event that finds a frame centres
 * the whole frame.
 */
#include "platform/window/main_window.h"

#include <QCloseEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

#include "platform/window/client_image.h"
#include "platform/window/palette.h"
#include "platform/window/qt_text.h"

namespace platform {

MainWindow::MainWindow(const FormDescription& description, const ClientImage& image, std::function<bool()> on_close,
                       std::function<void(QSize)> on_resize)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      image_(image), on_close_(std::move(on_close)), on_resize_(std::move(on_resize)),
      centred_(description.placement == FormDescription::Placement::Centred)
{
    // The toolkit no longer clears the background, so paintEvent() has to cover the whole damaged
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(from_utf8(description.caption));
    QPalette colours = palette();
    const QColor background = QColor::fromRgb(0xFF000000u | palette_colour(description.background_colour));
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        colours.setColor(role, background);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        colours.setColor(role, Qt::black);
    setPalette(colours);
    setFocusPolicy(Qt::ClickFocus);
    // Move events arrive even with no button held.
    setMouseTracking(true);
    setMinimumSize(description.client_width, description.client_height);
    // An open size of 0, or one below the default, gives way to the default: 640 and 0 open at
    // 640.
    resize(std::max(description.client_width, description.open_width),
           std::max(description.client_height, description.open_height));
}

void MainWindow::place_centred()
{
    if (QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(image_.width() / 2, image_.height() / 2));
    }
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QImage& image = image_.image();
    const QRect area = event->rect();
    const QRect inside = area.intersected(image.rect());
    // True where the damage reaches past the image, as when the window is larger than it.
    if (inside != area) {
        QRegion outside(area);
        outside -= QRegion(inside);
        for (const QRect& r : outside)
            painter.fillRect(r, QColor::fromRgb(window_silver));
    }
    if (inside.isEmpty())
        return;
    // Scaled up, the sheets' pixels stay sharp blocks; texts would too, so
    // they are drawn again with the screen's pixels.
    painter.drawImage(inside, image, inside);
    if (painter.device()->devicePixelRatioF() != 1)
        image_.paint_texts(painter, inside);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Called without a check, so on_resize_ must hold a function; the same goes for on_close_
    // below.
    on_resize_(event->size());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A false answer keeps the window open.
    if (on_close_())
        event->accept();
    else
        event->ignore();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    centre_with_frame();
}

// The window opens centred by its client size; once the window manager has
// framed it, the whole frame is centred, once. A window the window manager
// places is left where it put it.
void MainWindow::centre_with_frame()
{
    // Equal sizes mean that no frame is known yet, so a later move event tries again.
    if (!centred_ || centred_with_frame_ || frameGeometry().size() == size())
        return;
    // Set before move(), whose own move event leads back here.
    centred_with_frame_ = true;
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        // For a top-level window move() places the frame's corner, not the client area's.
        move(frame.topLeft());
    }
}

}  // namespace platform
