/*
 * Checks two conversions that prepare a file dialog, with no dialog opened: a filter string
 * becomes a list of Qt name filters, and a proposed name is split into the folder to show and the
 * text of the name box.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "platform/window/dialog_names.h"
#include "support/program.h"

namespace {

const char* const filter = "ビットマップファイル(*.BMP);すべてのファイル(*.*)";

struct DialogNames : ::testing::Test {
    test::ScopedWorkDir work_dir;
};

TEST(FileFilter, NameFiltersListEveryLetterCaseAndEveryName)
{
    const QStringList filters = platform::qt_name_filters(filter);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], QStringLiteral("ビットマップファイル(*.BMP) (*.[bB][mM][pP])"));
    // A pattern of *.* turns into plain *, since the dot in it would shut out names such as noext.
    EXPECT_EQ(filters[1], QStringLiteral("すべてのファイル(*.*) (*)"));
    // Matched as a case-sensitive dialog would.
    const auto matches = [](const QString& pattern, const QString& name) {
        // The converted pattern is anchored to the whole name and case-sensitive, so town.Bmp
        // matches through the bracket pairs alone.
        return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch();
    };
    for (const char* name : {"A.BMP", "a.bmp", "town.Bmp"})
        EXPECT_TRUE(matches(QStringLiteral("*.[bB][mM][pP]"), QString::fromUtf8(name))) << name;
    EXPECT_FALSE(matches(QStringLiteral("*.[bB][mM][pP]"), QStringLiteral("a.png")));
    for (const char* name : {"noext", "a.png", ".hidden"})
        EXPECT_TRUE(matches(QStringLiteral("*"), QString::fromUtf8(name))) << name;
}

TEST_F(DialogNames, FolderAndNameBoxComeFromTheProposedName)
{
    const QString here = QDir::currentPath();
    struct Case {
        const char* proposed;
        QString folder;
        QString name_box;
    };
    // A wildcard leaves the box empty; maps/ ends in a slash, so all of it is folder.
    const Case cases[] = {
        {"*.*", here, ""},
        {"", here, ""},
        {"town.bmp", here, "town.bmp"},
        {"maps/town.bmp", here + "/maps", "town.bmp"},
        {"/srv/maps/town.bmp", "/srv/maps", "town.bmp"},
        {"maps/", here + "/maps", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        EXPECT_EQ(platform::dialog_folder(c.proposed), c.folder);
        EXPECT_EQ(platform::dialog_name_box(c.proposed), c.name_box);
    }
}

}  // namespace
