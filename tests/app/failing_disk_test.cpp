/*
 * Checks that a save or a settings write that cannot succeed, for lack of room or because its
 * folder is gone, leaves the old file as it was, tells the user and lets the program go on. Two
 * tests mount a tiny tmpfs inside the program's work folder and skip when that fails; the other
 * two remove a folder instead. Commands go through run, after which told_user looks at the last
 * scripted dialog.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "editor/main_loop.h"
#include "editor/sheet_commands.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

using editor::Flow;

// A 64 KiB file system, mounted while it lives (root only).
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& path) : path_(path)
    {
        QDir().mkpath(QString::fromStdString(path));
        // Without root the mount is not tried, so strerror below is reached only with the errno
        // that mount has just set.
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted_)
            why_ = ::geteuid() != 0 ? "mounting a small file system needs root" : std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        // MNT_DETACH unmounts even while the working directory is still inside, where a plain
        // unmount would fail as busy.
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

// Dispatches code; the dialogs are scripted, so a message is recorded, not shown.
Flow run(test::Program& p, const char* code)
{
    p.state.pending_command = code;
    const Flow flow = editor::dispatch_command(p.state);
    editor::finish_saves(p.state);
    return flow;
}

bool told_user(test::Program& p)
{
    // Only the last dialog counts: a message followed by a question would give false.
    return !p.dialogs().calls.empty() && p.dialogs().calls.back().kind == platform::DialogCall::Kind::Message;
}

TEST(FailingDisk, SavingIntoAFullFileSystemKeepsTheOldFileAndTheSheet)
{
    test::Program p;
    // Declared after p, so it is unmounted before p and its work folder are destroyed.
    SmallFileSystem small(p.work_dir.file("small"));
    if (!small.mounted())
        GTEST_SKIP() << small.why();
    p.start();
    // A small sheet fits; after painting the big one it no longer does.
    const std::string target = p.work_dir.file("small/sheet.bmp");
    test::write_solid_bmp(target, 64, 64, 0x336699);
    const std::string before = test::read_bytes(target);
    p.state.edit_bitmap.set_pixel(5, 5, 0xFF112233u);

    p.state.dialog_file_name = target;
    EXPECT_EQ(run(p, "SAV"), Flow::Continue);
    EXPECT_TRUE(told_user(p));
    EXPECT_EQ(test::read_bytes(target), before);
    EXPECT_EQ(p.state.edit_bitmap.pixel(5, 5), 0xFF112233u);
    EXPECT_EQ(p.state.edit_file_name, "");
    // No half-written temporary may stay beside the old sheet.
    EXPECT_EQ(QDir(QString::fromStdString(p.work_dir.file("small"))).entryList(QDir::Files), QStringList{"sheet.bmp"});
}

TEST(FailingDisk, SavingIntoAFolderThatVanishedTellsTheUserAndGoesOn)
{
    test::Program p;
    p.start();
    QDir().mkdir("gone");
    const std::string target = p.work_dir.file("gone/sheet.bmp");
    QDir().rmdir("gone");
    p.state.dialog_file_name = target;
    EXPECT_EQ(run(p, "SAV"), Flow::Continue);
    EXPECT_TRUE(told_user(p));
    EXPECT_TRUE(p.state.edit_bitmap.holds_image());
    p.pass();  // the loop goes on
}

TEST(FailingDisk, TheSettingsFileSurvivesAFullFileSystemAtExit)
{
    test::Program p;
    SmallFileSystem small(p.work_dir.file("small"));
    if (!small.mounted())
        GTEST_SKIP() << small.why();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(p.work_dir.file("small"))));
    const std::string old_settings = "END,\"old.bmp\"\r\n";
    test::write_bytes("QLX.INI", old_settings);
    test::write_bytes("filler", std::string(48 * 1024, 'x'));
    p.start();
    // Enough names that the new file cannot fit next to the old one.
    p.state.dialog_file_name = std::string(200, 'n');
    // With 4 KiB pages, the filler and the old settings leave 64 - 48 - 4 = 12 KiB, while 80 names
    // of 200 bytes need 16000 bytes.
    for (int i = 0; i < 80; ++i) {
        p.state.pending_command = "RDR";
        editor::dispatch_command(p.state);
    }
    editor::enter_main_loop(p.state);

    p.dialogs().answer(platform::Answer::No);
    EXPECT_EQ(run(p, "END"), Flow::Continue);
    EXPECT_TRUE(told_user(p));
    EXPECT_EQ(test::read_bytes("QLX.INI"), old_settings);

    // Yes ends the program although the settings still cannot be written.
    p.dialogs().answer(platform::Answer::Yes);
    EXPECT_EQ(run(p, "END"), Flow::EndProgram);
    EXPECT_EQ(test::read_bytes("QLX.INI"), old_settings);
}

TEST(FailingDisk, TheSettingsFileCannotBeWrittenIntoAVanishedWorkingDirectory)
{
    test::Program p;
    QDir().mkdir("here");
    ASSERT_TRUE(QDir::setCurrent("here"));
    p.start();
    // Linux lets an empty working directory be removed; the process then stays in a folder where
    // no file can be created.
    ASSERT_EQ(::rmdir(p.work_dir.file("here").c_str()), 0);
    p.dialogs().answer(platform::Answer::No);
    EXPECT_EQ(run(p, "END"), Flow::Continue);
    EXPECT_TRUE(told_user(p));
    p.pass();
}

}  // namespace
