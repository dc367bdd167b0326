#pragma once
// What stands at a name itself, a symbolic link not followed: files the
// program keeps beside the user's (the settings, the lock) must not be written
// through a link planted in their place.
#include <string>

namespace platform {

// True when path names a symbolic link (dangling or not).
bool is_symbolic_link(const std::string& path);

}  // namespace platform
