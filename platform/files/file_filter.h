#pragma once
// The filter text of a file dialog, "description(patterns);...", read into
// file types. Plain C++, so that it is fuzzed with the other readers.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One file type of a filter text: its label as written (up to and including
// the ")"), its patterns with blanks removed.
struct FileType {
    std::string label;
    std::vector<std::string> patterns;
};

// Throws RuntimeError for a malformed filter text.
std::vector<FileType> parse_file_filter(std::string_view filter);

}  // namespace platform
