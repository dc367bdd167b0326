/*
 * One pass over the arguments, left to right, builds a CommandLine; two flags carry the wait for
 * an option's value over to the next argument. Help, version or an error leaves the pass at once
 * through finish, with exit code 0 for the first two and 2 for errors. The texts are only
 * returned, and names are made absolute from their characters alone, without asking the file
 * system.
 */
#include "app/command_line.h"

#include <string>
#include <string_view>

#include "platform/window/sheet_size.h"

#ifndef QUILLOX_VERSION
// Must be a string literal, since --version joins it to its neighbours at compile time.
#define QUILLOX_VERSION "unknown"
#endif

namespace app {

namespace {

constexpr const char* usage = "usage: quillox [--help | --version] [--chip-size N] [--pack DIR]... [--] [FILE...]";

// The range 4 to 256 and the default of 32 are plain text here, while the error message takes its
// range from the platform constants: change both together.
constexpr const char* help =
    "Assemble map-chip sheets of square chips (32 x 32 pixels unless chosen)\n"
    "from material bitmaps.\n"
    "\n"
    "Each FILE is added to the material list after start-up, in the order\n"
    "given, as if chosen with the material load button; the last one is shown.\n"
    "A FILE that is a folder adds the image files directly in it, in name order.\n"
    "A folder DIR given with --pack joins the list as one material instead: a\n"
    "sheet made of its images, each at whole chips in name order.\n"
    "The material list, the edit file's name and the chip size are kept in\n"
    "QLX.INI in the current directory. The keys are listed in the manual page,\n"
    "quillox(1).\n"
    "\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --chip-size N    chips of N x N pixels (4 to 256), kept for this folder\n"
    "  --pack DIR       add the folder DIR as one packed material\n"
    "  --               treat every argument after it as a FILE\n";

constexpr std::string_view chip_size_option = "--chip-size";

// The chip size an option's value gives, or 0 when it is no whole number of
// pixels the program works in.
int chip_size_value(std::string_view value)
{
    // Digits only and at most three of them, so std::stoi can neither throw nor overflow. "016"
    // passes as 16; "-8", "+8" and "0016" give 0.
    if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    const int pixels = std::stoi(std::string(value));
    return pixels >= platform::min_chip_pixels && pixels <= platform::max_chip_pixels ? pixels : 0;
}

CommandLine finish(int exit_code, std::string standard_output, std::string standard_error)
{
    // Starts from an empty result, so files and a chip size read before the stop are dropped.
    CommandLine result;
    result.run = false;
    result.exit_code = exit_code;
    result.standard_output = std::move(standard_output);
    result.standard_error = std::move(standard_error);
    return result;
}

// The name made absolute against the current directory. Only "." parts and
// doubled slashes go: "lnk/.." is where the link leads, then up, which the
// name's text alone cannot tell, so every ".." stays for the system to follow.
std::string absolute_name(const std::string& name, std::string_view current_directory)
{
    // In /home/u, "a//./b/../c" becomes "/home/u/a/b/../c".
    const std::string whole = name.starts_with('/') ? name : std::string(current_directory) + "/" + name;
    std::string result;
    std::size_t from = 0;
    // A name ending in a slash brings from to exactly size(), which yields one last empty part
    // that is skipped; the step after that ends the loop.
    while (from <= whole.size()) {
        std::size_t slash = whole.find('/', from);
        if (slash == std::string::npos)
            slash = whole.size();
        const std::string_view part(whole.data() + from, slash - from);
        if (!part.empty() && part != ".")
            result.append("/").append(part);
        from = slash + 1;
    }
    // Names such as "/" or "/./" leave no parts and become "/". A closing slash is put back, so
    // "pics/" still names a folder.
    if (result.empty() || (whole.ends_with('/') && !result.ends_with('/')))
        result += '/';
    return result;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments, std::string_view current_directory)
{
    CommandLine result;
    bool options_end = false;
    bool chip_size_next = false;  // the argument after --chip-size is its value
    bool pack_next = false;       // the argument after --pack is its folder
    for (const std::string& argument : arguments) {
        // A lone "-" is a file name. The argument after --pack is a folder even when it starts
        // with a dash.
        const bool option = !pack_next && !options_end && argument.size() > 1 && argument[0] == '-';
        const bool chip_size_given = option && argument.starts_with(std::string(chip_size_option) + "=");
        // A pending size is handled before the option names, so "--chip-size -h" is refused as a
        // size instead of showing the help.
        if (chip_size_next || chip_size_given) {
            const std::string value = chip_size_given ? argument.substr(chip_size_option.size() + 1) : argument;
            chip_size_next = false;
            // A repeated option replaces the earlier size.
            result.chip_pixels = chip_size_value(value);
            if (result.chip_pixels == 0)
                return finish(2, "",
                              "quillox: chip size '" + value + "' is not a whole number of pixels from " +
                                  std::to_string(platform::min_chip_pixels) + " to " +
                                  std::to_string(platform::max_chip_pixels) + "; " + usage + "\n");
        } else if (option && argument == chip_size_option) {
            chip_size_next = true;
        } else if (pack_next) {
            pack_next = false;
            // Made absolute, an empty name would turn into the current directory itself.
            if (argument.empty())
                return finish(2, "", std::string("quillox: empty folder name after --pack; ") + usage + "\n");
            result.files.push_back(absolute_name(argument, current_directory));
            // The folder stands in both lists under the same text, and its place in files keeps
            // the order given.
            result.folders_to_pack.push_back(result.files.back());
        } else if (option && argument == "--pack") {
            pack_next = true;
        } else if (option && argument == "--") {
            // A second "--" is then a file name.
            options_end = true;
        } else if (option && (argument == "--help" || argument == "-h")) {
            return finish(0, std::string(usage) + "\n" + help, "");
        } else if (option && argument == "--version") {
            return finish(0, "quillox " QUILLOX_VERSION "\n", "");
        } else if (option) {
            // "--pack=DIR" ends here too, as only --chip-size takes its value after "=".
            return finish(2, "", "quillox: unknown option '" + argument + "'; " + usage + "\n");
        } else if (argument.empty()) {
            return finish(2, "", std::string("quillox: empty file name; ") + usage + "\n");
        } else {
            result.files.push_back(absolute_name(argument, current_directory));
        }
    }
    // A value still awaited shows only once the arguments have run out.
    if (chip_size_next)
        return finish(2, "", "quillox: --chip-size needs a number of pixels; " + std::string(usage) + "\n");
    if (pack_next)
        return finish(2, "", "quillox: --pack needs a folder; " + std::string(usage) + "\n");
    return result;
}

}  // namespace app
