#pragma once
// Which run of a program wrote something: enough to tell, later and from
// another process, whether that run is still alive (a pid alone is reused).
#include <cstdint>
#include <string>

namespace platform {

struct RunIdentity {
    std::int64_t pid = 0;
    std::string boot_id;            // changes with every boot of the machine
    std::uint64_t start_ticks = 0;  // the process's start, in clock ticks since boot
};

bool operator==(const RunIdentity& a, const RunIdentity& b);

// This process.
RunIdentity current_run();
// The process of that pid as it is now (start_ticks 0 when there is none).
RunIdentity run_of(std::int64_t pid);

// Whether the process that identity names still runs: the same boot, and a
// process of that pid that started at the same moment.
bool is_running(const RunIdentity& identity);

}  // namespace platform
