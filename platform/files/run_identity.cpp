#include "platform/files/run_identity.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string boot_id()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// Field 22 of /proc/<pid>/stat; 0 when there is no such process, or when it
// has ended and only waits to be reaped (a killed program whose parent has
// not collected it yet is not running). The command name (field 2) may hold
// blanks and parentheses, so counting starts after its last ")".
std::uint64_t start_ticks(std::int64_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    const std::size_t end_of_name = line.rfind(')');
    if (end_of_name == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(end_of_name + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field))
            return 0;
        if (index == 3 && (field == "Z" || field == "X"))
            return 0;
    }
    try {
        return std::stoull(field);
    } catch (...) {
        return 0;
    }
}

}  // namespace

bool operator==(const RunIdentity& a, const RunIdentity& b)
{
    return a.pid == b.pid && a.boot_id == b.boot_id && a.start_ticks == b.start_ticks;
}

RunIdentity current_run() { return run_of(static_cast<std::int64_t>(::getpid())); }

RunIdentity run_of(std::int64_t pid)
{
    RunIdentity identity;
    identity.pid = pid;
    identity.boot_id = boot_id();
    identity.start_ticks = start_ticks(pid);
    return identity;
}

bool is_running(const RunIdentity& identity)
{
    if (identity.pid <= 0 || identity.boot_id != boot_id())
        return false;
    const std::uint64_t ticks = start_ticks(identity.pid);
    return ticks != 0 && ticks == identity.start_ticks;
}

}  // namespace platform
