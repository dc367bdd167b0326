#include "app/command_line.h"

#include <filesystem>

#ifndef QUILLOX_VERSION
#define QUILLOX_VERSION "unknown"
#endif

namespace app {

namespace {

constexpr const char* usage = "usage: quillox [--help | --version] [--] [FILE...]";

constexpr const char* help =
    "Assemble map-chip sheets of 32 x 32 pixel chips from material bitmaps.\n"
    "\n"
    "Each FILE is added to the material list after start-up, in the order\n"
    "given, as if chosen with the material load button; the last one is shown.\n"
    "A FILE that is a folder adds the image files directly in it, in name order.\n"
    "The material list and the edit file's name are kept in QLX.INI in the\n"
    "current directory. The keys are listed in the manual page, quillox(1).\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "  --             treat every argument after it as a FILE\n";

CommandLine finish(int exit_code, std::string standard_output, std::string standard_error)
{
    CommandLine result;
    result.run = false;
    result.exit_code = exit_code;
    result.standard_output = std::move(standard_output);
    result.standard_error = std::move(standard_error);
    return result;
}

std::string absolute_name(const std::string& name, std::string_view current_directory)
{
    const std::filesystem::path path(name);
    if (path.is_absolute())
        return path.lexically_normal().string();
    return (std::filesystem::path(current_directory) / path).lexically_normal().string();
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments, std::string_view current_directory)
{
    CommandLine result;
    bool options_end = false;
    for (const std::string& argument : arguments) {
        const bool option = !options_end && argument.size() > 1 && argument[0] == '-';
        if (option && argument == "--") {
            options_end = true;
        } else if (option && (argument == "--help" || argument == "-h")) {
            return finish(0, std::string(usage) + "\n" + help, "");
        } else if (option && argument == "--version") {
            return finish(0, "quillox " QUILLOX_VERSION "\n", "");
        } else if (option) {
            return finish(2, "", "quillox: unknown option '" + argument + "'; " + usage + "\n");
        } else if (argument.empty()) {
            return finish(2, "", std::string("quillox: empty file name; ") + usage + "\n");
        } else {
            result.files.push_back(absolute_name(argument, current_directory));
        }
    }
    return result;
}

}  // namespace app
