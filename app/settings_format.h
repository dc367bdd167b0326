#pragma once
// The content of QLX.INI, in plain C++ so that the parser can be fuzzed whole.
//
// One line: each material name quoted and followed by a comma, then END, a
// comma, the quoted edit file name, CR LF. Names are bytes, written as held.
// A chip size other than the default follows the edit file name as a record
// of two fields, CHIP and the size in pixels ("...,END,"e.bmp",CHIP,16"):
// a reader that stops after the edit file name reads such a file as before.
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct SettingsContent {
    std::vector<std::string> material_files;
    std::string edit_file_name;
    int chip_pixels = 0;  // the CHIP record's whole number; 0 when there is none
};

// Fields up to the end marker "END" (compared exactly) are material names; the
// field after it is the edit file. A file that ends early keeps what was read:
// the names so far, and no edit file when its field is missing. A leading UTF-8
// byte order mark is skipped. After the edit file, the first field CHIP gives
// the chip size in the field after it, when that is a whole number of at most
// six digits; other fields there are ignored.
SettingsContent parse_settings(std::string_view text);

// How many material names the text holds (the fields before the end marker),
// counted without storing them; counting stops past limit.
std::size_t count_material_names(std::string_view text, std::size_t limit);

// Names are quoted, except those that hold a quote themselves (which only an
// unquoted field can give): whatever parse_settings read, written here, reads
// back the same. The CHIP record is written only for a chip_pixels above 0.
std::string format_settings(const std::vector<std::string>& material_files, std::size_t count,
                            const std::string& edit_file_name, int chip_pixels = 0);

// Whether a name can stand in a quoted field of the file and name one file
// (no quote, CR, LF or NUL). Every name that comes in is checked with it.
bool storable_in_settings(std::string_view name);

}  // namespace app
