#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

const std::string usage = "usage: quillox [--help | --version] [--] [FILE...]";

TEST(CommandLine, OptionsAndFiles)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool run;
        int exit_code;
        std::string output_start;  // standard output begins with it
        std::string error;         // standard error, whole
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"nothing", {}, true, 0, "", "", {}},
        {"help", {"--help"}, false, 0, usage + "\n", "", {}},
        {"short help", {"-h"}, false, 0, usage + "\n", "", {}},
        {"version", {"--version"}, false, 0, "quillox " QUILLOX_VERSION "\n", "", {}},
        {"help after files", {"a.bmp", "--help"}, false, 0, usage + "\n", "", {}},
        {"the first option decides", {"--version", "--bogus"}, false, 0, "quillox ", "", {}},
        {"unknown long", {"--bogus"}, false, 2, "", "quillox: unknown option '--bogus'; " + usage + "\n", {}},
        {"unknown short", {"-x"}, false, 2, "", "quillox: unknown option '-x'; " + usage + "\n", {}},
        {"help with a value",
         {"--help=all"},
         false,
         2,
         "",
         "quillox: unknown option '--help=all'; " + usage + "\n",
         {}},
        {"unknown before help",
         {"--bogus", "--help"},
         false,
         2,
         "",
         "quillox: unknown option '--bogus'; " + usage + "\n",
         {}},
        {"empty name", {"a.bmp", ""}, false, 2, "", "quillox: empty file name; " + usage + "\n", {}},
        // A ".." stays: after a link, it leads up from where the link points.
        {"files in order, made absolute",
         {"b.bmp", "/maps/a.bmp", "../up.bmp", "./sub/../c.bmp", "lnk/../d.bmp", "x//./y.bmp"},
         true,
         0,
         "",
         "",
         {"/work/dir/b.bmp", "/maps/a.bmp", "/work/dir/../up.bmp", "/work/dir/sub/../c.bmp", "/work/dir/lnk/../d.bmp",
          "/work/dir/x/y.bmp"}},
        {"a lone dash is a name", {"-"}, true, 0, "", "", {"/work/dir/-"}},
        {"after -- every argument is a name",
         {"--", "--help", "-x", "--"},
         true,
         0,
         "",
         "",
         {"/work/dir/--help", "/work/dir/-x", "/work/dir/--"}},
        {"names with quotes are left to the loop's check", {"a\"b.bmp"}, true, 0, "", "", {"/work/dir/a\"b.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const app::CommandLine line = app::parse_command_line(c.arguments, "/work/dir");
        EXPECT_EQ(line.run, c.run);
        EXPECT_EQ(line.exit_code, c.exit_code);
        EXPECT_EQ(line.standard_output.substr(0, c.output_start.size()), c.output_start);
        if (c.output_start.empty()) {
            EXPECT_EQ(line.standard_output, "");
        }
        EXPECT_EQ(line.standard_error, c.error);
        EXPECT_EQ(line.files, c.files);
    }
}

TEST(CommandLine, HelpNamesEveryOption)
{
    const std::string help = app::parse_command_line({"--help"}, "/").standard_output;
    for (const char* option : {"--help", "-h", "--version", "--", "FILE", "QLX.INI"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
