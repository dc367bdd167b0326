// The recovery copy under SIGKILL at random moments of a painting session:
// whatever instant the kill hits (a stroke, a record being appended, a new
// base being written), the copy left behind must read back as the sheet after
// a completed step, never torn. Its writer may be any number of steps behind
// the painting (on a busy disk one flush can take longer than many steps), so
// the step it holds lies between the last one the session saw on disk and
// the one after the last it handed over.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/crash_recovery.h"
#include "fault_session.h"

namespace {

// What the sheet is after each step of a seed's session, found by running it
// here, without a copy and without the pause.
class Expected {
public:
    std::uint32_t after(std::uint32_t seed, int steps)
    {
        Run& run = runs_[seed];
        if (!run.program) {
            run.program = std::make_unique<test::Program>();
            run.session = std::make_unique<fault::Session>(*run.program, seed);
            run.session->start();
            run.hashes.push_back(fault::sheet_hash(run.program->state.edit_bitmap));
        }
        while (static_cast<int>(run.hashes.size()) <= steps) {
            run.session->step();
            run.hashes.push_back(fault::sheet_hash(run.program->state.edit_bitmap));
        }
        return run.hashes[static_cast<std::size_t>(steps)];
    }

private:
    struct Run {
        std::unique_ptr<test::Program> program;
        std::unique_ptr<fault::Session> session;
        std::vector<std::uint32_t> hashes;
    };
    std::map<std::uint32_t, Run> runs_;
};

struct Child {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    std::string state;
    std::string folder;
    std::uint32_t seed = 0;
    int kill_at_ms = 0;
    QElapsedTimer since_ready;
    bool ready = false;
    int last_done = 0;
    int last_flushed = 0;
};

// The last "WHAT N" the session said, 0 when none.
int last_said(const QString& output, const QString& what)
{
    const QString start = what + ' ';
    int last = 0;
    for (const QString& line : output.split('\n'))
        if (line.startsWith(start))
            last = line.mid(start.size()).toInt();
    return last;
}

// The session program built beside the test, or a copy of it that
// QUILLOX_FAULT_SESSION names (long runs in batches use copies of both).
QString session_program()
{
    const char* named = std::getenv("QUILLOX_FAULT_SESSION");
    return QString::fromUtf8(named && *named ? named : QUILLOX_FAULT_SESSION);
}

}  // namespace

TEST(RecoveryFault, AKillAtAnyMomentLeavesTheSheetOfACompletedStep)
{
    constexpr int rounds = 5;
    constexpr int at_once = 4;
    constexpr int longest_ms = 900;
    // The moments are replayable: QUILLOX_FAULT_SEED gives the seed a run printed.
    const char* seed_text = std::getenv("QUILLOX_FAULT_SEED");
    const unsigned moments_seed =
        seed_text && *seed_text ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10)) : std::random_device{}();
    std::printf("Kill moments from seed %u (QUILLOX_FAULT_SEED=%u replays them)\n", moments_seed, moments_seed);
    std::fflush(stdout);
    std::mt19937 moments(moments_seed);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    Expected expected;

    int tried = 0, exact = 0, nothing_left = 0, behind = 0, farthest_behind = 0;
    std::map<int, int> lag;  // restored step minus the last step handed over, and how often
    for (int round = 0; round < rounds; ++round) {
        std::vector<Child> children(at_once);
        for (int i = 0; i < at_once; ++i) {
            Child& c = children[static_cast<std::size_t>(i)];
            const QString dir = root.filePath(QString("r%1-c%2").arg(round).arg(i));
            QDir().mkpath(dir + "/state");
            QDir().mkpath(dir + "/tmp");
            c.state = (dir + "/state").toStdString();
            c.folder = "/fault/" + std::to_string(round) + "/" + std::to_string(i);
            c.seed = static_cast<std::uint32_t>(round * at_once + i % 2 + 1);
            c.kill_at_ms = static_cast<int>(moments() % longest_ms);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TMPDIR", dir + "/tmp");  // the session's working folder goes there
            c.process->setProcessEnvironment(env);
            c.process->start(session_program(), {QString::fromStdString(c.state), QString::fromStdString(c.folder),
                                                 QString::number(c.seed)});
        }
        // Each is killed its own while after it is ready.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            bool all_killed = true;
            for (Child& c : children) {
                if (c.process->state() == QProcess::NotRunning)
                    continue;
                all_killed = false;
                if (!c.ready) {
                    c.process->waitForReadyRead(1);
                    if (c.process->peek(1 << 20).contains("ready\n")) {
                        c.ready = true;
                        c.since_ready.start();
                    }
                } else if (c.since_ready.elapsed() >= c.kill_at_ms) {
                    c.process->kill();
                    c.process->waitForFinished(5000);
                }
            }
            if (all_killed)
                break;
            ASSERT_LT(waited.elapsed(), 30000) << "a session did not get ready";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }

        for (Child& c : children) {
            SCOPED_TRACE("seed " + std::to_string(c.seed) + ", killed " + std::to_string(c.kill_at_ms) +
                         " ms after it was ready");
            ++tried;
            ASSERT_TRUE(c.ready) << c.process->readAllStandardError().toStdString();
            const QString said = QString::fromUtf8(c.process->readAllStandardOutput());
            c.last_done = last_said(said, "done");
            c.last_flushed = last_said(said, "flushed");
            ASSERT_LE(c.last_flushed, c.last_done);

            const std::vector<app::LeftBehind> left = app::copies_left_behind(c.state, c.folder);
            ASSERT_LE(left.size(), 1u);
            std::uint32_t restored = expected.after(c.seed, 0);  // no copy: the sheet as in its file
            if (left.empty()) {
                ++nothing_left;
            } else {
                ASSERT_TRUE(left[0].sheet) << "a damaged copy: " << left[0].problem;
                const app::recovery::Recovered& sheet = *left[0].sheet;
                restored = fault::sheet_hash(sheet.header.width, sheet.header.height, sheet.pixels.data());
            }
            // No older than what the session last saw on disk; at most the
            // step after the last one it said it handed over (handed over,
            // killed before it could say so). The latest such step counts,
            // as steps that undo each other leave the same sheet.
            bool found = false;
            for (int step = c.last_done + 1; step >= c.last_flushed && !found; --step) {
                if (expected.after(c.seed, step) == restored) {
                    found = true;
                    ++lag[std::max(-2, step - c.last_done)];
                }
            }
            if (!found) {
                // Which step it is, if any, tells a late writer from a sheet never reached.
                int matches = -1;
                for (int step = c.last_done + 1; step >= 0 && matches < 0; --step)
                    if (expected.after(c.seed, step) == restored)
                        matches = step;
                ADD_FAILURE() << "the copy is no sheet of the steps " << c.last_flushed << " (on disk) to "
                              << c.last_done + 1 << " (handed over); "
                              << (matches < 0 ? std::string("it is no sheet the session reached")
                                              : "it is the sheet of step " + std::to_string(matches))
                              << " (moments seed " << moments_seed << ")";
            }
            exact += found ? 1 : 0;
            behind += c.last_done > c.last_flushed ? 1 : 0;
            farthest_behind = std::max(farthest_behind, c.last_done - c.last_flushed);
        }
    }
    std::printf(
        "Recovery under SIGKILL (moments seed %u): %d kills tried, %d restores exact "
        "(%d at the step handed over last, %d one before, %d further back, %d one after; "
        "%d with nothing to restore; the writer behind at %d kills, by up to %d steps)\n",
        moments_seed, tried, exact, lag[0], lag[-1], lag[-2], lag[1], nothing_left, behind, farthest_behind);
    EXPECT_EQ(exact, tried);
}
