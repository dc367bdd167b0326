#include <gtest/gtest.h>

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "faults/failing_calls.h"
#include "platform/files/file_lock.h"
#include "platform/files/run_identity.h"
#include "support/program.h"

namespace {

TEST(FileLock, OneHolderAtATimeAndTheFileGoesWithIt)
{
    test::ScopedWorkDir dir;
    const std::string path = dir.file(".lock");
    {
        platform::FileLock first(path);
        EXPECT_EQ(first.state(), platform::FileLock::State::Held);
        platform::FileLock second(path);
        EXPECT_EQ(second.state(), platform::FileLock::State::HeldByAnother);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    // A file left by a holder that died is no lock.
    test::write_bytes(path, "");
    platform::FileLock again(path);
    EXPECT_EQ(again.state(), platform::FileLock::State::Held);

    platform::FileLock nowhere(dir.file("missing/.lock"));
    EXPECT_EQ(nowhere.state(), platform::FileLock::State::Unavailable);
}

// A lock that cannot be taken says why; a link at its name is never
// followed, so a dangling one does not get its target created.
TEST(FileLock, ALockThatCannotBeTakenSaysWhyAndFollowsNoLink)
{
    struct Case {
        const char* what;
        std::function<void(const test::ScopedWorkDir& dir)> make;  // at .lock
        bool no_locks;                                             // the file system has none (ENOLCK)
        std::string reason;                                        // a part of it
    };
    const Case cases[] = {
        {"a dangling link", [](const auto& d) { ::symlink(d.file("target").c_str(), d.file(".lock").c_str()); }, false,
         "symbolic link"},
        {"a link to a file",
         [](const auto& d) {
             test::write_bytes(d.file("target"), "keep");
             ::symlink(d.file("target").c_str(), d.file(".lock").c_str());
         },
         false, "symbolic link"},
        {"a folder", [](const auto& d) { ::mkdir(d.file(".lock").c_str(), 0700); }, false, "folder"},
        {"a named pipe", [](const auto& d) { ::mkfifo(d.file(".lock").c_str(), 0600); }, false, "regular file"},
        {"no locks here", [](const auto&) {}, true, std::strerror(ENOLCK)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedWorkDir dir;
        c.make(dir);
        const std::string target_before = QFileInfo::exists(QString::fromStdString(dir.file("target")))
                                              ? test::read_bytes(dir.file("target"))
                                              : "(none)";
        std::unique_ptr<test::FailingCall> failing;
        if (c.no_locks)
            failing = std::make_unique<test::FailingCall>(test::Call::flock, dir.file(".lock"), ENOLCK);
        {
            platform::FileLock lock(dir.file(".lock"));
            EXPECT_EQ(lock.state(), platform::FileLock::State::Unavailable);
            EXPECT_NE(lock.reason().find(c.reason), std::string::npos) << lock.reason();
        }
        failing.reset();
        const bool target_now = QFileInfo::exists(QString::fromStdString(dir.file("target")));
        EXPECT_EQ(target_now ? test::read_bytes(dir.file("target")) : "(none)", target_before);
    }
}

TEST(RunIdentity, OnlyTheSameProcessOfTheSameBootIsRunning)
{
    const platform::RunIdentity me = platform::current_run();
    EXPECT_GT(me.start_ticks, 0u);
    EXPECT_FALSE(me.boot_id.empty());
    EXPECT_TRUE(platform::is_running(me));
    platform::RunIdentity reused_pid = me;
    reused_pid.start_ticks += 1;
    platform::RunIdentity other_boot = me;
    other_boot.boot_id[0] = other_boot.boot_id[0] == '0' ? '1' : '0';
    platform::RunIdentity no_process = me;
    no_process.pid = 0x7FFFFFF0;
    for (const platform::RunIdentity& run : {reused_pid, other_boot, no_process})
        EXPECT_FALSE(platform::is_running(run)) << run.pid << " " << run.boot_id << " " << run.start_ticks;
}

// A program killed a moment ago stays in the process table until its parent
// collects it; it is not running any more, and its copy is to be offered.
TEST(RunIdentity, AKilledProcessNotYetReapedIsNotRunning)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const platform::RunIdentity run = platform::run_of(child);
    ASSERT_TRUE(platform::is_running(run));
    ::kill(child, SIGKILL);
    siginfo_t info{};
    // Wait for the end without reaping: the child is left a zombie.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(platform::is_running(run));
    ::waitpid(child, nullptr, 0);
}

}  // namespace
