#pragma once
// Names of the file system: whether a name is taken, whether it is a folder,
// and the files directly in one, in the order people expect to see names listed.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether path names a folder, or a link to one.
bool is_folder(const std::string& path);
// Whether anything has that name: a file of any kind, a folder, a broken link,
// or something that cannot be looked at.
bool name_taken(const std::string& path);

// The regular files (or links to them) directly in a folder, as full paths,
// in name_order. error tells why the folder could not be read, and then
// files is empty.
struct FolderFiles {
    std::vector<std::string> files;
    std::string error;
};
FolderFiles folder_files(const std::string& folder);

// The session's folder for files that last only while the user is logged in
// ($XDG_RUNTIME_DIR): an absolute path to a folder of the user's own, or
// empty when there is none.
std::string runtime_folder();

// Names compared byte by byte, except that runs of digits compare by their
// value, so that tile2 comes before tile10; equal values ("07" and "7") fall
// back to the bytes.
bool name_order(std::string_view a, std::string_view b);

}  // namespace platform
