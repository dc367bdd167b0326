#pragma once
// The content of QLX.INI, in plain C++ so that the parser can be fuzzed whole.
//
// One line: each material name quoted and followed by a comma, then END, a
// comma, the quoted edit file name, CR LF. Names are bytes, written as held.
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct SettingsContent {
    std::vector<std::string> material_files;
    std::string edit_file_name;
};

// Fields up to the end marker "END" (compared exactly) are material names; the
// field after it is the edit file. A file that ends early keeps what was read:
// the names so far, and no edit file when its field is missing. A leading UTF-8
// byte order mark is skipped.
SettingsContent parse_settings(std::string_view text);

// How many material names the text holds (the fields before the end marker),
// counted without storing them; counting stops past limit.
std::size_t count_material_names(std::string_view text, std::size_t limit);

// Names are quoted, except those that hold a quote themselves (which only an
// unquoted field can give): whatever parse_settings read, written here, reads
// back the same.
std::string format_settings(const std::vector<std::string>& material_files, std::size_t count,
                            const std::string& edit_file_name);

// Whether a name can stand in a quoted field of the file and name one file
// (no quote, CR, LF or NUL). Every name that comes in is checked with it.
bool storable_in_settings(std::string_view name);

}  // namespace app
