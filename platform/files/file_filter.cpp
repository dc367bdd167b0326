/*
 * Cuts the text at ";", takes an entry's label up to its ")" and splits what the parentheses hold
 * at commas into patterns. A ";" inside parentheses cuts too, so "A (*.x;*.y)" is refused. Blank
 * entries are skipped, but a text with nothing else is an error.
 */
#include "platform/files/file_filter.h"

#include "platform/runtime_error.h"

namespace platform {

std::vector<FileType> parse_file_filter(std::string_view filter)
{
    std::vector<FileType> types;
    std::size_t start = 0;
    while (start <= filter.size()) {
        std::size_t end = filter.find(';', start);
        if (end == std::string_view::npos)
            end = filter.size();
        const std::string_view entry = filter.substr(start, end - start);
        // For the last entry end is the size, so start passes it and the loop ends.
        start = end + 1;
        if (entry.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        const std::size_t open = entry.find('(');
        const std::size_t close = entry.find(')', open == std::string_view::npos ? 0 : open);
        if (open == std::string_view::npos || close == std::string_view::npos ||
            entry.find_first_not_of(" \t", close + 1) != std::string_view::npos)
            throw RuntimeError("malformed file filter: " + std::string(filter));
        FileType type;
        type.label = std::string(entry.substr(0, close + 1));
        std::string pattern;
        for (const char c : entry.substr(open + 1, close - open - 1)) {
            if (c == ' ' || c == '\t')
                continue;
            if (c == ',') {
                if (!pattern.empty())
                    type.patterns.push_back(std::move(pattern));
                // A moved-from string holds an unspecified value, so it is emptied before the next
                // pattern.
                pattern.clear();
                continue;
            }
            pattern += c;
        }
        if (!pattern.empty())
            type.patterns.push_back(std::move(pattern));
        // Empty pieces were dropped above, so "()" and "(,)" both end here.
        if (type.patterns.empty())
            throw RuntimeError("malformed file filter: " + std::string(filter));
        types.push_back(std::move(type));
    }
    if (types.empty())
        throw RuntimeError("malformed file filter: " + std::string(filter));
    return types;
}

}  // namespace platform
