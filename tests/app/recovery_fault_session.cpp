// The session of fault_session.h with a recovery copy, paced as the real
// program is (a 30 ms pause a pass), telling after each step that it handed
// it over: "done N". Run by the fault test, which kills it.
//   recovery_fault_session STATE_FOLDER WORKING_FOLDER SEED
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/recovery_copy.h"
#include "fault_session.h"
#include "platform/window/application.h"
#include "platform/files/run_identity.h"

namespace {

void say(const std::string& line)
{
    const std::string text = line + "\n";
    if (::write(1, text.data(), text.size()) < 0)
        std::_Exit(2);
}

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
    for (int n = 1; n <= 1000; ++n) {
        session.step();
        say("done " + std::to_string(n));
    }
    return 0;
}
