#pragma once
// The main window's widget: shows the client image (silver beyond it; on a
// screen of more device pixels, each client pixel a block of them and the
// texts drawn again at the screen's resolution), opens
// centred on the screen and, once the window manager has framed it, centres
// the whole frame (unless it is described to open where the window manager
// puts it). It grows and is maximised as the user likes, never smaller than
// the size it opens with by default.
#include <QWidget>

#include <functional>

#include "platform/window/form_description.h"

namespace platform {

class ClientImage;

class MainWindow final : public QWidget {
public:
    // Captioned, sized and coloured as described; not shown yet. on_close runs
    // when the window is closed by other means than the program, and says
    // whether it closes now (otherwise it stays).
    MainWindow(const FormDescription& description, const ClientImage& image, std::function<bool()> on_close,
               std::function<void(QSize)> on_resize);

    // Moves the window so that its client area is centred on its screen.
    void place_centred();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centre_with_frame();

    const ClientImage& image_;
    std::function<bool()> on_close_;
    std::function<void(QSize)> on_resize_;
    bool centred_;
    bool centred_with_frame_ = false;
};

}  // namespace platform
