/*
 * Converts the program's arguments into the strings a Qt file dialog takes. Filter text is read as
 * UTF-8, while paths are decoded with Qt's file name encoding and split at the last slash.
 */
#include "platform/window/dialog_names.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <string>

#include "platform/files/file_filter.h"
#include "platform/window/qt_text.h"

namespace platform {

QStringList qt_name_filters(std::string_view filter)
{
    QStringList filters;
    for (const FileType& type : parse_file_filter(filter)) {
        QStringList patterns;
        for (const std::string& pattern : type.patterns) {
            // As a wildcard, *.* would leave out names without a dot.
            if (pattern == "*.*") {
                patterns << QStringLiteral("*");
                continue;
            }
            QString any_case;
            for (const QChar c : from_utf8(pattern)) {
                // A letter with two cases becomes a bracket pair, so *.bmp gives *.[bB][mM][pP];
                // digits and caseless letters pass unchanged.
                if (c.isLetter() && c.toLower() != c.toUpper())
                    any_case += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
                else
                    any_case += c;
            }
            patterns << any_case;
        }
        filters << from_utf8(type.label) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

QString dialog_folder(std::string_view proposed_name)
{
    const QString name =
        QFile::decodeName(QByteArray(proposed_name.data(), static_cast<qsizetype>(proposed_name.size())));
    if (name.isEmpty())
        return QDir::currentPath();
    // A relative name is resolved against the current folder: with /work current, maps/a.txt gives
    // /work/maps, while /tmp/a.txt gives /tmp.
    return QFileInfo(QDir::current(), name).absolutePath();
}

std::string replace_question(std::string_view path)
{
    const QString name = QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    return QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
        .arg(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1))
        .toStdString();
}

QString dialog_name_box(std::string_view proposed_name)
{
    const QString name =
        QFile::decodeName(QByteArray(proposed_name.data(), static_cast<qsizetype>(proposed_name.size())));
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and keeps the whole name; a
    // trailing slash leaves it empty.
    const QString part = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('?')))
        return {};
    return part;
}

}  // namespace platform
