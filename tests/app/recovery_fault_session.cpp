// The session of fault_session.h with a recovery copy, paced as the real
// program is (a 30 ms pause a pass). After each step it says that it handed
// the step over, "done N"; a thread beside it waits for the writer to have
// everything handed over on disk and then says how far that reached,
// "flushed N". Run by the fault test, which kills it: the copy left behind
// is then no older than the last "flushed" and no newer than the step after
// the last "done".
//   recovery_fault_session STATE_FOLDER WORKING_FOLDER SEED
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "app/recovery_copy.h"
#include "fault_session.h"
#include "platform/files/run_identity.h"
#include "platform/window/application.h"

namespace {

// One write per line, so that the lines of both threads stay whole.
void say(const std::string& line)
{
    const std::string text = line + "\n";
    if (::write(1, text.data(), text.size()) < 0)
        std::_Exit(2);
}

// The steps handed over so far, for the thread that reports what is on disk.
class Handed {
public:
    void set(int n)
    {
        {
            std::lock_guard lock(mutex_);
            n_ = n;
        }
        changed_.notify_one();
    }
    // Waits until more than `seen` steps were handed over.
    int wait_past(int seen)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return n_ > seen; });
        return n_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int n_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    platform::Application application(argc, argv);
    app::RecoveryCopy copy(argv[1], argv[2], platform::current_run());
    test::Program program;
    program.form.set_pause_enabled(true);
    program.state.recovery = &copy;
    fault::Session session(program, static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    session.start();
    say("ready");

    Handed handed;
    // Everything handed over before flush() is on disk once it returns.
    std::thread reporter([&] {
        for (int flushed = 0; flushed < 1000;) {
            const int n = handed.wait_past(flushed);
            copy.flush();
            flushed = n;
            say("flushed " + std::to_string(flushed));
        }
    });
    for (int n = 1; n <= 1000; ++n) {
        session.step();
        // Said first, so that no "flushed" goes past the last "done".
        say("done " + std::to_string(n));
        handed.set(n);
    }
    reporter.join();
    return 0;
}
