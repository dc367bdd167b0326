#pragma once
#include <string>

namespace platform {

// The whole content of a file, as bytes. A file that does not exist or cannot
// be read is a runtime error.
std::string read_whole_file(const std::string& path);

// Replaces the file with the given bytes atomically: a temporary file in the
// same folder, renamed over the old one. On failure the old file is unchanged
// and a WriteError names the file and the reason.
void write_file_atomically(const std::string& path, const std::string& bytes);

}  // namespace platform
