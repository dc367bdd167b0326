#include "platform/files/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

bool is_folder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool name_taken(const std::string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

FolderFiles folder_files(const std::string& folder)
{
    FolderFiles result;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        // A link is taken for what it points to; a broken one is skipped.
        std::error_code ignored;
        if (entries->is_regular_file(ignored))
            result.files.push_back(entries->path().string());
    }
    if (error) {
        result.files.clear();
        result.error = error.message();
        return result;
    }
    std::sort(result.files.begin(), result.files.end(), name_order);
    return result;
}

std::string runtime_folder()
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || folder[0] != '/')
        return {};
    // Another user's folder, or a link in its place, is not the session's.
    struct stat info {};
    if (::lstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return {};
    return folder;
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool name_order(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (!digit(a[i]) || !digit(b[j])) {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
            continue;
        }
        // Two runs of digits: the one with more digits past its leading
        // zeros is the larger; of equal length, the first digit that differs.
        std::size_t a_end = i;
        std::size_t b_end = j;
        while (a_end < a.size() && digit(a[a_end]))
            ++a_end;
        while (b_end < b.size() && digit(b[b_end]))
            ++b_end;
        std::size_t a_start = i;
        std::size_t b_start = j;
        while (a_start + 1 < a_end && a[a_start] == '0')
            ++a_start;
        while (b_start + 1 < b_end && b[b_start] == '0')
            ++b_start;
        const std::string_view a_run = a.substr(a_start, a_end - a_start);
        const std::string_view b_run = b.substr(b_start, b_end - b_start);
        if (a_run.size() != b_run.size())
            return a_run.size() < b_run.size();
        if (a_run != b_run)
            return a_run < b_run;
        i = a_end;
        j = b_end;
    }
    // One ran out first: the shorter comes first.
    const bool a_done = i == a.size();
    const bool b_done = j == b.size();
    if (a_done != b_done)
        return a_done;
    // The same but for leading zeros: the bytes decide.
    return a < b;
}

}  // namespace platform
