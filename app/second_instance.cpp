#include "app/second_instance.h"

#include <string>

#include "platform/files/folders.h"
#include "platform/window/application.h"
#include "platform/window/translation.h"

namespace app {

namespace {

void check_folder(InstanceCheck& check)
{
    check.lock = std::make_unique<platform::FileLock>(instance_lock_name);
    if (check.lock->state() == platform::FileLock::State::Unavailable) {
        // Nothing guards QLX.INI then; the user should know.
        platform::Application::show_message(platform::translate("SecondInstance", "確認"),
                                            platform::translate("SecondInstance", lock_unavailable_text) + "\n" +
                                                instance_lock_name + "\n" + check.lock->reason());
        return;
    }
    if (check.lock->state() != platform::FileLock::State::HeldByAnother)
        return;
    check.another_runs = true;
    // No is the default: a habitual Enter keeps the folder to the first program.
    check.go_on = platform::Application::ask_yes_no(platform::translate("SecondInstance", "確認"),
                                                    platform::translate("SecondInstance", second_instance_text),
                                                    platform::Answer::No) == platform::Answer::Yes;
}

void check_for_another_window(InstanceCheck& check)
{
    // Without the session's runtime folder only one in this folder tells.
    check.another_window = check.another_runs;
    const std::string folder = platform::runtime_folder();
    if (folder.empty())
        return;
    check.window_lock = std::make_unique<platform::FileLock>(folder + "/" + window_lock_name);
    if (check.window_lock->state() == platform::FileLock::State::HeldByAnother)
        check.another_window = true;
}

}  // namespace

InstanceCheck check_for_another_instance()
{
    InstanceCheck check;
    check_folder(check);
    if (check.go_on)
        check_for_another_window(check);
    return check;
}

}  // namespace app
