#pragma once
// Two programs in one folder would each rewrite QLX.INI at exit, the last one
// dropping what the other added. A lock beside the settings file tells a
// second program that a first one runs; the user then decides.
#include <memory>

#include "platform/files/file_lock.h"
#include "platform/window/translation.h"

namespace app {

inline constexpr const char* instance_lock_name = ".QLX.INI.lock";
inline constexpr const char* second_instance_text = QUILLOX_TRANSLATABLE(
    "SecondInstance", "このフォルダーの QLX.INI は、ほかの Quillox が使用中です。\nこのまま起動しますか？");

inline constexpr const char* lock_unavailable_text =
    QUILLOX_TRANSLATABLE("SecondInstance", "ほかの Quillox がこのフォルダーで動いているかどうか確かめられません。");

// The first of the user's programs holds this lock in the session's runtime
// folder while its window is open, in whatever folder it runs: the window of
// one started meanwhile opens where the window manager puts a new window, not
// centred over the first one's.
inline constexpr const char* window_lock_name = "quillox-window.lock";

struct InstanceCheck {
    std::unique_ptr<platform::FileLock> lock;  // held while this program runs, when it could be taken
    bool another_runs = false;                 // in this folder
    std::unique_ptr<platform::FileLock> window_lock;
    bool another_window = false;  // of the user's, in any folder (this one included)
    bool go_on = true;
};

// Takes the lock, or asks whether to go on when another program holds it;
// a lock that cannot be taken is said, and the program goes on. Then tells
// whether another program's window is open.
InstanceCheck check_for_another_instance();

}  // namespace app
