#pragma once
// What the command line asks for, decided before the toolkit starts, so that
// --help and --version answer where no display can be opened.
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct CommandLine {
    // False when the program ends at once with exit_code, after writing
    // standard_output and standard_error.
    bool run = true;
    int exit_code = 0;
    std::string standard_output;
    std::string standard_error;
    // Material files in the order given, made absolute against the current
    // directory as the open dialog names them.
    std::vector<std::string> files;
    // --chip-size: the chips' side in pixels for this folder from now on; 0
    // when not given.
    int chip_pixels = 0;
    // Those of files given with --pack: each joins as one packed material.
    std::vector<std::string> folders_to_pack;
};

// arguments without the program's own name. Options are read in order until
// "--"; the first of --help, --version or an unknown option decides.
CommandLine parse_command_line(const std::vector<std::string>& arguments, std::string_view current_directory);

}  // namespace app
