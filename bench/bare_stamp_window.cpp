// The peer of the input latency measurement: a bare toolkit window that
// paints the chip under the pointer in its press and move events, the way a
// program built on the toolkit's event handlers would. Eleven by eleven white
// chips of 32 pixels at (8, 8), as the program's edit view.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <array>

namespace {

constexpr int chip = 32;
constexpr int chips = 11;
constexpr int origin = 8;

class StampWindow final : public QWidget {
public:
    StampWindow()
    {
        setWindowTitle(QStringLiteral("bare stamp window"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(2 * origin + chips * chip, 2 * origin + chips * chip);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            stamp(event->position().toPoint());
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons().testFlag(Qt::LeftButton))
            stamp(event->position().toPoint());
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
        for (int row = 0; row < chips; ++row)
            for (int col = 0; col < chips; ++col)
                painter.fillRect(origin + col * chip, origin + row * chip, chip, chip,
                                 painted_[row * chips + col] ? QColor(0x20, 0x60, 0xA0) : QColor(Qt::white));
    }

private:
    void stamp(QPoint at)
    {
        const QPoint inside = at - QPoint(origin, origin);
        if (inside.x() < 0 || inside.y() < 0 || inside.x() >= chips * chip || inside.y() >= chips * chip)
            return;
        const int col = inside.x() / chip;
        const int row = inside.y() / chip;
        if (painted_[row * chips + col])
            return;
        painted_[row * chips + col] = true;
        update(origin + col * chip, origin + row * chip, chip, chip);
    }

    std::array<bool, chips * chips> painted_{};
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    StampWindow window;
    window.show();
    return application.exec();
}
