// A stand-in for a file manager: a small window that, pressed with the left
// button, starts a drag of the URLs named on its command line (a path as a
// file: URL, anything with "://" as it is), prints how the drag ended (copy,
// move, link or ignore) and quits once the target has taken the data: the
// drag ends at the drop, and the target asks for the data after it. Its
// top-left corner goes where --at=X,Y says.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

const char* action_name(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "ignore";
    }
}

class Source final : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls))
    {
        setWindowTitle(QStringLiteral("drag source"));
        resize(120, 80);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x33, 0x99, 0x33));
        painter.fillRect(rect().adjusted(30, 20, -30, -20), Qt::white);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || dragged_)
            return;
        dragged_ = true;
        auto* mime = new QMimeData;
        mime->setUrls(urls_);
        QStringList names;
        for (const QUrl& url : urls_)
            names << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        mime->setText(names.join(QLatin1Char('\n')));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        // The toolkit lets the drag go once the target says it is finished.
        connect(drag, &QObject::destroyed, this, [] { QTimer::singleShot(100, qApp, &QCoreApplication::quit); });
        // As a file manager offers a file: every action, a move proposed.
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
        std::printf("%s\n", action_name(action));
        std::fflush(stdout);
        QTimer::singleShot(3000, qApp, &QCoreApplication::quit);
    }

private:
    QList<QUrl> urls_;
    bool dragged_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QList<QUrl> urls;
    QPoint at;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        if (argument.startsWith(QStringLiteral("--at="))) {
            const QStringList xy = argument.mid(5).split(QLatin1Char(','));
            at = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        } else if (argument.contains(QStringLiteral("://"))) {
            urls << QUrl(argument);
        } else {
            urls << QUrl::fromLocalFile(argument);
        }
    }
    Source source(urls);
    source.move(at);
    source.show();
    return application.exec();
}
