// The floor for the idle measurement: what any program pays that shows a
// window and wakes every 30 ms to do nothing.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("idle floor"));
    window.resize(798, 454);
    window.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &window, [] {});
    timer.start(30);
    return application.exec();
}
