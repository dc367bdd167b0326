#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QList>

#include "test_paths.h"

namespace {

// The menu entry offers Quillox for the files a file manager opens with it:
// every type it lists must be one the sheet loader can read.
TEST(DesktopEntry, ListsOnlyImageTypesTheLoaderReads)
{
    QFile file(QUILLOX_SOURCE_DIR "/desktop/quillox.desktop");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray types;
    QByteArray exec;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("MimeType="))
            types = line.mid(9);
        if (line.startsWith("Exec="))
            exec = line.mid(5);
    }
    EXPECT_EQ(exec, "quillox %F");
    ASSERT_TRUE(types.endsWith(';'));
    const QList<QByteArray> listed = types.chopped(1).split(';');
    EXPECT_TRUE(listed.contains("image/bmp"));
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QByteArray& type : listed)
        EXPECT_TRUE(type == "image/bmp" || readable.contains(type)) << type.toStdString();
}

}  // namespace
