// The floor for the idle measurement: what any program pays that shows a
// window and wakes every 30 ms to do nothing. With --track-pointer the window
// also receives every pointer move, as the program's window does, and does
// nothing with it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("idle floor"));
    window.resize(798, 454);
    window.setMouseTracking(argc > 1 && std::strcmp(argv[1], "--track-pointer") == 0);
    window.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &window, [] {});
    timer.start(30);
    return application.exec();
}
