#include "app/second_instance.h"

#include <string>

#include "platform/window/application.h"

namespace app {

InstanceCheck check_for_another_instance()
{
    InstanceCheck check;
    check.lock = std::make_unique<platform::FileLock>(instance_lock_name);
    if (check.lock->state() == platform::FileLock::State::Unavailable) {
        // Nothing guards QLX.INI then; the user should know.
        platform::Application::show_message(
            "確認", std::string(lock_unavailable_text) + "\n" + instance_lock_name + "\n" + check.lock->reason());
        return check;
    }
    if (check.lock->state() != platform::FileLock::State::HeldByAnother)
        return check;
    check.another_runs = true;
    // No is the default: a habitual Enter keeps the folder to the first program.
    check.go_on =
        platform::Application::ask_yes_no("確認", second_instance_text, platform::Answer::No) == platform::Answer::Yes;
    return check;
}

}  // namespace app
