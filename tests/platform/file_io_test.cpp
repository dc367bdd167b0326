/*
 * Saves, reads and maps real files in a scratch folder and checks both the bytes and what else is
 * left in that folder. Most failure tests follow one path: old content is written, a call is made
 * to fail or the target is made unfit, the save has to throw a WriteError, and then the old bytes
 * and the folder's listing are compared. The listing is what reveals a forgotten temporary or
 * backup file. Later tests cover files that are written in place instead of renamed, where a
 * backup stands in for the untouched old file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <QRegularExpression>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "faults/failing_calls.h"
#include "platform/files/file_io.h"
#include "platform/files/file_replace.h"
#include "platform/runtime_error.h"
#include "support/program.h"

namespace {

class TextFileTest : public ::testing::Test {
protected:
    test::ScopedWorkDir dir;

    // Hidden and System are both needed: the temporary files start with a dot, and pipes and
    // dangling links count as system entries. Without them a leftover would go unseen. QDir sorts
    // by name unless told otherwise, so callers can compare with a fixed list.
    QStringList entries(const std::string& folder) const
    {
        return QDir(QString::fromStdString(folder))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
};

TEST_F(TextFileTest, ReadsAndWritesBytesAsTheyAre)
{
    // The length is given because the text holds a zero byte, at which a plain C string would end
    // after three characters. The comma after \xff also ends the hex escape, which would otherwise
    // swallow the E of END.
    const std::string bytes("\"a\"\0\r\n\xff,END", 11);
    platform::write_file_atomically(dir.file("QLX.INI"), bytes);
    EXPECT_EQ(platform::read_whole_file(dir.file("QLX.INI")), bytes);

    // Shorter than the first content, 8 bytes after 11, so a save that overwrote without cutting
    // the file would leave three old bytes at the end.
    platform::write_file_atomically(dir.file("QLX.INI"), "END,\"\"\r\n");
    EXPECT_EQ(platform::read_whole_file(dir.file("QLX.INI")), "END,\"\"\r\n");
    EXPECT_EQ(entries(dir.path()), QStringList{"QLX.INI"}) << "no temporary file is left behind";

    platform::write_file_atomically(dir.file("empty"), "");
    EXPECT_EQ(platform::read_whole_file(dir.file("empty")), "");
}

TEST_F(TextFileTest, ReadingWhatIsNoFileIsARuntimeError)
{
    // A folder can be opened for reading on Linux and fails only later, so the reader cannot rely
    // on the open alone to refuse it.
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
    // The inner folder shows afterwards that the target folder was neither replaced nor emptied.
    QDir(QString::fromStdString(dir.path())).mkpath("folder/inside");
    // Made and removed again, so that the path names a folder that was there once and is gone when
    // the save starts.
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
            // Reached when the save returns normally. It records the failure without leaving the
            // test, so the checks after the try block still run for this case.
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

// One call to make fail and the errno it fails with; the same errno gives the text expected as the
// error's reason.
struct FailingStep {
    const char* name;
    test::Call call;
    int error;
};

// Each step of a save reports its failure, the disk's word on the data included
// (an error at fdatasync, or a quota met only at close on a network share).
TEST_F(TextFileTest, AFailureAtAnyStepOfASaveLeavesTheOldFile)
{
    const std::vector<FailingStep> steps = {
        {"the temporary file cannot be made", test::Call::open_unnamed, EACCES},
        {"a write fails", test::Call::write, EIO},
        {"the flush to the disk fails", test::Call::fdatasync, EIO},
        {"close reports the quota", test::Call::close, EDQUOT},
        {"the rename fails", test::Call::rename, EIO},
        {"the folder's flush after the rename fails", test::Call::fsync, EIO},
    };
    const std::string target = dir.file("sheet.bmp");
    test::write_bytes(target, "old sheet");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Made anew in each turn, so that one step fails at a time and the steps before it go
        // through as usual.
        test::FailingCall failing(step.call, dir.path(), step.error);
        try {
            platform::write_file_atomically(target, std::string(3 << 20, 'n'));
            ADD_FAILURE() << "no error";
        } catch (const platform::WriteError& e) {
            EXPECT_EQ(e.file(), target);
            EXPECT_EQ(e.reason(), std::strerror(step.error));
        }
        // Proves that the save really made the call under test. Without this a step that the save
        // no longer takes could go unnoticed.
        EXPECT_GT(failing.hits(), 0);
        // In the last case the rename has already gone through when the folder's flush fails, so
        // the old content has to be brought back under its name for this to hold.
        EXPECT_EQ(test::read_bytes(target), "old sheet");
        EXPECT_EQ(entries(dir.path()), QStringList{"sheet.bmp"});
    }
}

// Without unnamed temporary files the save names its own, in a pattern of its
// own; one that a killed save left behind is removed by the next save there.
TEST_F(TextFileTest, TemporaryFilesOfKilledSavesAreRemovedByTheNext)
{
    // A child that ends at once and is collected gives a process id that was real a moment ago and
    // now belongs to no running process.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale_gone = ".quillox-" + std::to_string(gone) + "-abc123.tmp";
    // Carries the id of this very process, which is running, yet the file is expected to go: no
    // save here is using it.
    const std::string stale_own = ".quillox-" + std::to_string(::getpid()) + "-zzzzzz.tmp";
    const std::string alive = ".quillox-1-abc123.tmp";  // the init process outlives us
    for (const std::string& name :
         {stale_gone, stale_own, alive, std::string(".quillox-notes.tmp"), std::string("other.tmp")})
        test::write_bytes(dir.file(name), "left over");

    // The error makes the save fall back to a named temporary file, which is the only kind a
    // folder listing can show.
    test::FailingCall no_unnamed_files(test::Call::open_unnamed, dir.path(), EOPNOTSUPP);
    QStringList during;
    std::size_t calls = 0;
    // The save asks for content through this function until it returns 0. The first call happens
    // while the temporary file exists, so the listing is taken there; it then hands over one byte,
    // and the second call ends the content.
    platform::write_file_atomically(dir.file("sheet.bmp"), [&](std::span<char> buffer) -> std::size_t {
        if (calls++ > 0)
            return 0;
        during = entries(dir.path());
        buffer[0] = 'x';
        return 1;
    });
    EXPECT_EQ(test::read_bytes(dir.file("sheet.bmp")), "x");
    EXPECT_EQ(entries(dir.path()),
              (QStringList{QString::fromStdString(alive), ".quillox-notes.tmp", "other.tmp", "sheet.bmp"}));
    const QStringList written =
        during.filter(QRegularExpression("^\\.quillox-" + QString::number(::getpid()) + "-[a-z0-9]{6}\\.tmp$"));
    // The left-over file with our own id matches the pattern too, since "zzzzzz" is six allowed
    // characters. Exactly one match therefore also shows that it was removed before the content
    // was asked for; otherwise there would be two.
    EXPECT_EQ(written.size(), 1) << during.join(' ').toStdString();
}

TEST_F(TextFileTest, OnlyARegularFileIsReplaced)
{
    // Three ways to meet something that is no regular file: directly, through a link to a device,
    // and through a relative link to the pipe beside it.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.file("device").c_str()), 0);
    ASSERT_EQ(::symlink("pipe", dir.file("link to pipe").c_str()), 0);
    for (const char* name : {"pipe", "device", "link to pipe"}) {
        SCOPED_TRACE(name);
        try {
            platform::write_file_atomically(dir.file(name), "new bytes");
            ADD_FAILURE() << "no error";
        } catch (const platform::WriteError& e) {
            EXPECT_NE(e.reason().find("not a regular file"), std::string::npos) << e.reason();
        }
    }
    struct stat info {};
    ASSERT_EQ(::lstat(dir.file("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // The device itself is looked at, because a save that followed the link and renamed over its
    // end would, as root, put a plain file in place of /dev/null.
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(entries(dir.path()), (QStringList{"device", "link to pipe", "pipe"}));

    // A link to a regular file replaces that file and stays a link.
    test::write_bytes(dir.file("real.bmp"), "old");
    ASSERT_EQ(::symlink("real.bmp", dir.file("link.bmp").c_str()), 0);
    platform::write_file_atomically(dir.file("link.bmp"), "new");
    EXPECT_EQ(test::read_bytes(dir.file("real.bmp")), "new");
    // lstat looks at the link itself; stat would follow it and report the regular file behind it,
    // whether or not the link had survived.
    ASSERT_EQ(::lstat(dir.file("link.bmp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// The file-size limit of the shell (ulimit -f) fails the write instead of
// ending the program, which ignores the signal that would.
TEST_F(TextFileTest, AFileSizeLimitFailsTheSave)
{
    test::write_bytes(dir.file("sheet.bmp"), "old sheet");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards. 64 KiB is well below the 1 MiB that is saved.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
        platform::write_file_atomically(dir.file("sheet.bmp"), std::string(1 << 20, 'n'));
        ADD_FAILURE() << "no error";
    } catch (const platform::WriteError& e) {
        EXPECT_EQ(e.reason(), std::strerror(EFBIG));
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(test::read_bytes(dir.file("sheet.bmp")), "old sheet");
    EXPECT_EQ(entries(dir.path()), QStringList{"sheet.bmp"});
}

// Opening never waits and never reads without end: only regular files are read.
TEST_F(TextFileTest, WhatIsNoRegularFileIsRefusedAtOnce)
{
    struct Case {
        const char* name;
        std::string path;
        bool missing;
    };
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that opened it
    // plainly would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    QDir(QString::fromStdString(dir.path())).mkdir("folder");
    test::write_bytes(dir.file("big"), "");
    // Stretches the empty file to 2 MiB without writing data, twice the limit of 1 << 20 bytes
    // passed to both readers below.
    ASSERT_EQ(::truncate(dir.file("big").c_str(), 2 << 20), 0);
    const std::vector<Case> cases = {
        {"missing", dir.file("missing"), true},
        {"a named pipe without a writer", dir.file("pipe"), false},
        {"a device without end", "/dev/zero", false},
        {"a folder", dir.file("folder"), false},
        {"larger than the limit", dir.file("big"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each path goes through both ways of reading, first into a string and then as a mapping,
        // since both have to refuse the same things with the same error type.
        for (int mapped = 0; mapped < 2; ++mapped) {
            try {
                if (mapped)
                    platform::MappedFile file(c.path, 1 << 20);
                else
                    platform::read_whole_file(c.path, 1 << 20);
                ADD_FAILURE() << "no error";
            } catch (const platform::ReadError& e) {
                EXPECT_EQ(e.missing(), c.missing);
                EXPECT_FALSE(e.reason().empty());
            }
        }
    }
}

// A file cut short while it is mapped must not end the program (the lost
// pages would raise SIGBUS): they read as zeros and the file is not intact.
TEST_F(TextFileTest, AMappedFileCutShortIsNotIntact)
{
    const std::string path = dir.file("sheet.bmp");
    test::write_bytes(path, std::string(1 << 20, 'x'));
    {
        const platform::MappedFile file(path);
        // Cuts the file from 1 MiB to 4096 bytes behind the mapping's back. The mapping keeps its
        // first size, so index 4096 is the first byte that no longer has a file behind it.
        ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
        const auto bytes = file.bytes();
        ASSERT_EQ(bytes.size(), 1u << 20);
        EXPECT_EQ(bytes[0], 'x');
        EXPECT_EQ(bytes[bytes.size() - 1], 0);
        EXPECT_EQ(bytes[4096], 0);
        EXPECT_FALSE(file.intact());
    }
    // The mapping above has ended with its block. A new one takes the size the file has now, so
    // the same file counts as intact again.
    const platform::MappedFile again(path);
    EXPECT_EQ(again.bytes().size(), 4096u);
    EXPECT_EQ(again.bytes()[4095], 'x');
    EXPECT_TRUE(again.intact());
}

TEST_F(TextFileTest, FullFileSystemLeavesTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const std::string mount_point = dir.file("small");
    QDir(QString::fromStdString(dir.path())).mkdir("small");
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Unmounts however the test ends, a failed assertion included. The scratch folder belongs to
    // the fixture and outlives the test body, so the mount is gone before the folder is removed.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mount_point};

    const std::string target = mount_point + "/sheet.bmp";
    const std::string old_bytes(20000, 'o');
    platform::write_file_atomically(target, old_bytes);
    try {
        // The 20000 old bytes fit in the 64 KiB file system, but 200000 new ones cannot, with or
        // without the old file.
        platform::write_file_atomically(target, std::string(200000, 'n'));
        ADD_FAILURE() << "no error";
    } catch (const platform::WriteError& e) {
        EXPECT_EQ(e.file(), target);
        EXPECT_NE(e.reason().find(std::strerror(ENOSPC)), std::string::npos) << e.reason();
    }
    EXPECT_EQ(test::read_bytes(target), old_bytes);
    EXPECT_EQ(entries(mount_point), QStringList{"sheet.bmp"});
}

// An extended attribute's value, or nothing when the file has none of that name.
std::optional<std::string> attribute(const std::string& path, const char* name)
{
    // A value longer than the buffer makes getxattr fail, so it too comes back as nothing.
    char value[4096];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    if (n < 0)
        return std::nullopt;
    return std::string(value, static_cast<std::size_t>(n));
}

// Follows links. The word struct is needed because a function named stat hides the type; if the
// call fails, the zeroed structure is returned.
struct stat stat_of(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

// A saved file keeps what belongs to it, by rename where a new file can be
// given all of it, else written in place: its mode, attributes, ACL, owner
// and other names, and no backup or temporary stays.
TEST_F(TextFileTest, ASavedFileKeepsWhatBelongsToIt)
{
    // prepare gives the target the property in question, and check compares it after the save with
    // the state taken between the two.
    struct Case {
        const char* what;
        std::function<bool(const std::string& target)> prepare;  // false: not possible here
        std::function<void(const std::string& target, const struct stat& before)> check;
    };
    const Case cases[] = {
        {"its mode", [](const std::string& t) { return ::chmod(t.c_str(), 0640) == 0; },
         [](const std::string& t, const struct stat&) { EXPECT_EQ(stat_of(t).st_mode & 07777, 0640u); }},
        {"a user attribute",
         [](const std::string& t) { return ::setxattr(t.c_str(), "user.origin", "town", 4, 0) == 0; },
         [](const std::string& t, const struct stat&) { EXPECT_EQ(attribute(t, "user.origin"), "town"); }},
        {"an ACL with a named user",
         [](const std::string& t) {
             // Version 2, then (tag, permissions, id): the owner rw, user 65534 r, the
             // group r, the mask r, others nothing.
             const std::uint32_t none = 0xFFFFFFFFu;
             // Each entry is two words, the first with the tag in its low half and the permissions
             // in its high half: 1 | 6u << 16 is the owner with read and write. One version word
             // and five entries make 11 words, the 44 bytes checked below.
             const std::vector<std::uint32_t> words = {2,    1 | 6u << 16,  none, 2 | 4u << 16, 65534, 4 | 4u << 16,
                                                       none, 16 | 4u << 16, none, 32,           none};
             return ::setxattr(t.c_str(), "system.posix_acl_access", words.data(), words.size() * 4, 0) == 0;
         },
         [](const std::string& t, const struct stat&) {
             const std::optional<std::string> acl = attribute(t, "system.posix_acl_access");
             ASSERT_TRUE(acl);
             EXPECT_EQ(acl->size(), 44u) << "the named user's entry is kept";
             // With a named user present the group digits of the mode show the ACL's mask, here
             // read, which gives 0640.
             EXPECT_EQ(stat_of(t).st_mode & 0777, 0640u);
         }},
        {"another owner and group",
         [](const std::string& t) { return ::geteuid() == 0 && ::chown(t.c_str(), 65534, 65534) == 0; },
         [](const std::string& t, const struct stat&) {
             EXPECT_EQ(stat_of(t).st_uid, 65534u);
             EXPECT_EQ(stat_of(t).st_gid, 65534u);
         }},
        {"a second name",
         [this](const std::string& t) { return ::link(t.c_str(), dir.file("other name").c_str()) == 0; },
         [this](const std::string& t, const struct stat& before) {
             // A rename would give the new bytes to one name and leave the other with the old
             // ones. The same inode and a link count of 2 show that the file was written in place.
             EXPECT_EQ(test::read_bytes(dir.file("other name")), "new bytes");
             EXPECT_EQ(stat_of(t).st_ino, before.st_ino);
             EXPECT_EQ(stat_of(t).st_nlink, 2u);
             ::unlink(dir.file("other name").c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir.file("sheet.bmp");
        ::unlink(target.c_str());
        test::write_bytes(target, "old bytes");
        if (!c.prepare(target)) {
            std::printf("not possible here, left out: %s (%s)\n", c.what, std::strerror(errno));
            continue;
        }
        const struct stat before = stat_of(target);
        platform::write_file_atomically(target, "new bytes");
        EXPECT_EQ(test::read_bytes(target), "new bytes");
        c.check(target, before);
        const QStringList left = entries(dir.path());
        EXPECT_EQ(left, QStringList{"sheet.bmp"});
    }
}

// Written in place, a save that fails midway puts the old content back; when
// that cannot be done either, the backup with the old content stays and the
// error names it. When no backup can be made, nothing is written.
TEST_F(TextFileTest, AFailedSaveInPlaceKeepsTheOldContent)
{
    const std::string target = dir.file("sheet.bmp");
    const std::string other = dir.file("other name");
    const std::string backup = target + "~";
    const std::string old_bytes(3000, 'o');
    enum class Fault { ContentFails, ContentAndRestoreFail, BackupFails };
    struct Case {
        const char* what;
        Fault fault;
        bool backup_stays;
    };
    const Case cases[] = {
        {"the content fails after a first piece", Fault::ContentFails, false},
        {"and then the disk refuses the old content too", Fault::ContentAndRestoreFail, true},
        {"no backup can be written", Fault::BackupFails, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(target.c_str());
        ::unlink(other.c_str());
        ::unlink(backup.c_str());
        test::write_bytes(target, old_bytes);
        // The second name is what forces the save to write in place, the path this test is about.
        ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);

        // Optional, so that the failure can start before the save, in the middle of it or not at
        // all, and be lifted before the checks.
        std::optional<test::FailingCall> failing;
        if (c.fault == Fault::BackupFails)
            failing.emplace(test::Call::write, target, ENOSPC);
        int pieces = 0;
        try {
            platform::write_file_atomically(target, [&](std::span<char> buffer) -> std::size_t {
                // The first piece fills the whole buffer with new bytes, so there is something to
                // undo when the second call throws.
                if (++pieces == 1) {
                    std::memset(buffer.data(), 'n', buffer.size());
                    return buffer.size();
                }
                // Starts only now: had writes failed from the beginning, the backup could not have
                // been made and the save would have stopped earlier.
                if (c.fault == Fault::ContentAndRestoreFail)
                    failing.emplace(test::Call::write, target, EIO);
                throw platform::WriteError(target, "the encoder gave up");
            });
            ADD_FAILURE() << "no error";
        } catch (const platform::WriteError& e) {
            EXPECT_EQ(e.file(), target);
            const std::string expected = c.fault == Fault::BackupFails ? std::strerror(ENOSPC) : "the encoder gave up";
            EXPECT_NE(e.reason().find(expected), std::string::npos) << e.reason();
            // The backup's path appears in the reason exactly when the backup is left behind, so a
            // user is never pointed to a file that is gone.
            EXPECT_EQ(e.reason().find(backup) != std::string::npos, c.backup_stays) << e.reason();
        }
        failing.reset();
        // When the old content could not be put back, the backup is the one place that holds it,
        // so the target's bytes are not checked.
        if (c.backup_stays) {
            EXPECT_EQ(test::read_bytes(backup), old_bytes);
        } else {
            EXPECT_EQ(test::read_bytes(target), old_bytes);
            EXPECT_EQ(test::read_bytes(other), old_bytes);
            EXPECT_EQ(entries(dir.path()), (QStringList{"other name", "sheet.bmp"}));
        }
    }
}

}  // namespace
