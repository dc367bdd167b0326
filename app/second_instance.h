#pragma once
// Two programs in one folder would each rewrite QLX.INI at exit, the last one
// dropping what the other added. A lock beside the settings file tells a
// second program that a first one runs; the user then decides.
#include <memory>

#include "platform/files/file_lock.h"

namespace app {

inline constexpr const char* instance_lock_name = ".QLX.INI.lock";
inline constexpr const char* second_instance_text =
    "このフォルダーの QLX.INI は、ほかの Quillox が使用中です。\nこのまま起動しますか？";

inline constexpr const char* lock_unavailable_text =
    "ほかの Quillox がこのフォルダーで動いているかどうか確かめられません。";

struct InstanceCheck {
    std::unique_ptr<platform::FileLock> lock;  // held while this program runs, when it could be taken
    bool another_runs = false;                 // the window then opens offset from the first one's
    bool go_on = true;
};

// Takes the lock, or asks whether to go on when another program holds it;
// a lock that cannot be taken is said, and the program goes on.
InstanceCheck check_for_another_instance();

}  // namespace app
