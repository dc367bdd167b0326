#include "platform/window/file_drops.h"

#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

std::vector<std::string> dropped_file_names(const QMimeData& data)
{
    std::vector<std::string> names;
    if (!data.hasUrls())
        return names;
    for (const QUrl& url : data.urls()) {
        // A host other than this one names a file elsewhere, even under the
        // same path.
        const QString host = url.host();
        const bool here = host.isEmpty() || host == QStringLiteral("localhost") ||
                          host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
        // The path's bytes as the list spells them: a name that is not valid
        // text keeps its bytes.
        const QByteArray path = url.isLocalFile() && here
                                    ? QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                                    : QByteArray();
        if (!path.startsWith('/'))
            return {};
        names.emplace_back(path.constData(), static_cast<std::size_t>(path.size()));
    }
    return names;
}

FileDrops::FileDrops(QWidget* window, Report report) : window_(window), report_(std::move(report))
{
    window_->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

FileDrops::~FileDrops()
{
    qApp->removeEventFilter(this);
    window_->setAcceptDrops(false);
}

namespace {

// A copy, never a move: a file manager deletes what was moved.
bool take_as_copy(QDropEvent& event)
{
    if (!event.possibleActions().testFlag(Qt::CopyAction))
        return false;
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

}  // namespace

bool FileDrops::eventFilter(QObject* object, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    if (!object->isWidgetType() || static_cast<QWidget*>(object)->window() != window_)
        return false;
    // The window takes every drag over it, its text box included, so that a
    // drop means the same wherever it lands.
    auto* target = static_cast<QWidget*>(object);
    auto* drop = static_cast<QDropEvent*>(event);
    // The list is read as the drag enters and at the drop; over X each read
    // asks the dragging program for it.
    std::vector<std::string> names;
    if (type != QEvent::DragMove) {
        names = dropped_file_names(*drop->mimeData());
        files_offered_ = !names.empty();
    }
    if (!files_offered_ || QApplication::activeModalWidget() != nullptr || !take_as_copy(*drop)) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    if (type == QEvent::Drop) {
        const QPointF at = target->mapTo(window_, drop->position());
        const auto clamp16 = [](double v) {
            return static_cast<std::int16_t>(std::clamp(std::floor(v), -32768.0, 32767.0));
        };
        // Over X a drop carries the key state the program last saw, stale
        // while another program has the keyboard: the server is asked too.
        const Qt::KeyboardModifiers keys = drop->modifiers() | QGuiApplication::queryKeyboardModifiers();
        report_({{clamp16(at.x()), clamp16(at.y())}, std::move(names), keys.testFlag(Qt::ShiftModifier)});
    }
    return true;
}

}  // namespace platform
