#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_io.h"
#include "platform/runtime_error.h"
#include "support/program.h"

namespace {

class TextFileTest : public ::testing::Test {
protected:
    test::ScopedWorkDir dir;

    QStringList entries(const std::string& folder) const
    {
        return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(TextFileTest, ReadsAndWritesBytesAsTheyAre)
{
    const std::string bytes("\"a\"\0\r\n\xff,END", 11);
    platform::write_file_atomically(dir.file("QLX.INI"), bytes);
    EXPECT_EQ(platform::read_whole_file(dir.file("QLX.INI")), bytes);

    platform::write_file_atomically(dir.file("QLX.INI"), "END,\"\"\r\n");
    EXPECT_EQ(platform::read_whole_file(dir.file("QLX.INI")), "END,\"\"\r\n");
    EXPECT_EQ(entries(dir.path()), QStringList{"QLX.INI"}) << "no temporary file is left behind";

    platform::write_file_atomically(dir.file("empty"), "");
    EXPECT_EQ(platform::read_whole_file(dir.file("empty")), "");
}

TEST_F(TextFileTest, ReadingWhatIsNoFileIsARuntimeError)
{
    QDir(QString::fromStdString(dir.path())).mkdir("folder");
    for (const char* name : {"missing", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(platform::read_whole_file(dir.file(name)), platform::RuntimeError);
    }
}

// Failures that no permission bits cause, so they hold when the tests run as root.
TEST_F(TextFileTest, FailedWritesLeaveWhatWasThere)
{
    struct Case {
        const char* name;
        std::string target;
    };
    test::write_bytes(dir.file("plain"), "old plain");
    QDir(QString::fromStdString(dir.path())).mkpath("folder/inside");
    QDir(QString::fromStdString(dir.path())).mkdir("vanished");
    QDir(QString::fromStdString(dir.path())).rmdir("vanished");
    const std::vector<Case> cases = {
        {"parent is a regular file", dir.file("plain") + "/QLX.INI"},
        {"target is a directory", dir.file("folder")},
        {"folder vanished", dir.file("vanished") + "/QLX.INI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            platform::write_file_atomically(c.target, "new bytes");
            ADD_FAILURE() << "no error";
        } catch (const platform::WriteError& e) {
            EXPECT_EQ(e.file(), c.target);
            EXPECT_FALSE(e.reason().empty());
        }
        EXPECT_EQ(test::read_bytes(dir.file("plain")), "old plain");
        EXPECT_EQ(entries(dir.file("folder")), QStringList{"inside"});
        EXPECT_EQ(entries(dir.path()), (QStringList{"folder", "plain"}));
    }
}

TEST_F(TextFileTest, FullFileSystemLeavesTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const std::string mount_point = dir.file("small");
    QDir(QString::fromStdString(dir.path())).mkdir("small");
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mount_point};

    const std::string target = mount_point + "/sheet.bmp";
    const std::string old_bytes(20000, 'o');
    platform::write_file_atomically(target, old_bytes);
    try {
        platform::write_file_atomically(target, std::string(200000, 'n'));
        ADD_FAILURE() << "no error";
    } catch (const platform::WriteError& e) {
        EXPECT_EQ(e.file(), target);
        EXPECT_NE(e.reason().find(std::strerror(ENOSPC)), std::string::npos) << e.reason();
    }
    EXPECT_EQ(test::read_bytes(target), old_bytes);
    EXPECT_EQ(entries(mount_point), QStringList{"sheet.bmp"});
}

}  // namespace
