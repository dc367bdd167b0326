/*
 * Checks how app::parse_command_line turns an argument list and a working directory into a
 * CommandLine: whether to run, the exit code, the text for both output streams, the files, the
 * folders to pack and the chip size. The parser is called directly and its result is compared as
 * plain values, so no program has to be started. Two of the tests walk tables of cases with one
 * shared loop body, and the other two check single calls. The usage text below ends the expected
 * error messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Error messages are compared whole, so a change to the parser's usage line has to be made here
// too. The help output is matched by its beginning, which leaves the text after this line free.
const std::string usage = "usage: quillox [--help | --version] [--chip-size N] [--pack DIR]... [--] [FILE...]";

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
    // The order of the arguments matters: --version before --bogus exits with 0, while --bogus
    // before --help exits with 2. Rows that do not run expect an empty file list, even where a
    // name such as a.bmp came first.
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
        // substr cuts at the end of a shorter text, so output that is too short fails the
        // comparison instead of throwing.
        EXPECT_EQ(line.standard_output.substr(0, c.output_start.size()), c.output_start);
        // An empty prefix matches any text, so these rows need their own check that nothing was
        // printed.
        if (c.output_start.empty()) {
            EXPECT_EQ(line.standard_output, "");
        }
        EXPECT_EQ(line.standard_error, c.error);
        EXPECT_EQ(line.files, c.files);
    }
}

TEST(CommandLine, PackNamesAFolderThatJoinsAsOneMaterial)
{
    // In the list where given, and among the folders to pack; the name after
    // --pack is a folder even when it starts with a dash.
    const app::CommandLine line = app::parse_command_line({"a.bmp", "--pack", "chips", "--pack", "-odd", "b"}, "/w");
    EXPECT_TRUE(line.run);
    // The word after --pack is used up as its value, so b, which follows -odd, is an ordinary file
    // again.
    EXPECT_EQ(line.files, (std::vector<std::string>{"/w/a.bmp", "/w/chips", "/w/-odd", "/w/b"}));
    EXPECT_EQ(line.folders_to_pack, (std::vector<std::string>{"/w/chips", "/w/-odd"}));
    const app::CommandLine missing = app::parse_command_line({"--pack"}, "/w");
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(missing.standard_error, "quillox: --pack needs a folder; " + usage + "\n");
    EXPECT_EQ(app::parse_command_line({"--pack", ""}, "/w").exit_code, 2);
}

TEST(CommandLine, HelpNamesEveryOption)
{
    const std::string help = app::parse_command_line({"--help"}, "/").standard_output;
    // The search takes a name anywhere in the help text, so wording and order may change; the
    // streamed option tells which name was not found.
    for (const char* option : {"--help", "-h", "--version", "--chip-size N", "--", "FILE", "QLX.INI"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(CommandLine, ChipSize)
{
    const std::string range = "is not a whole number of pixels from 4 to 256; " + usage + "\n";
    struct Case {
        std::vector<std::string> arguments;
        // Zero also stands for no size given: the row with a.bmp alone expects 0 and no error, so
        // a refusal shows in the error text.
        int chip_pixels;    // 0: refused
        std::string error;  // standard error, whole
    };
    // Both ends of the range are tried from either side: 4 and 256 pass, 3 and 257 do not. Of two
    // sizes the later one counts, 16 then 8 giving 8. An equals sign with nothing after it is an
    // empty value, quoted as '', while the bare option at the end has no value and gets a
    // different message.
    const Case cases[] = {
        {{"a.bmp"}, 0, ""},
        {{"--chip-size", "16", "a.bmp"}, 16, ""},
        {{"--chip-size=48"}, 48, ""},
        {{"--chip-size", "4"}, 4, ""},
        {{"--chip-size", "256"}, 256, ""},
        {{"--chip-size", "16", "--chip-size", "8"}, 8, ""},
        {{"--chip-size", "3"}, 0, "quillox: chip size '3' " + range},
        {{"--chip-size=257"}, 0, "quillox: chip size '257' " + range},
        {{"--chip-size", "16px"}, 0, "quillox: chip size '16px' " + range},
        {{"--chip-size", "-16"}, 0, "quillox: chip size '-16' " + range},
        {{"--chip-size="}, 0, "quillox: chip size '' " + range},
        {{"--chip-size"}, 0, "quillox: --chip-size needs a number of pixels; " + usage + "\n"},
        {{"--", "--chip-size", "16"}, 0, ""},  // file names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const app::CommandLine line = app::parse_command_line(c.arguments, "/work/dir");
        EXPECT_EQ(line.chip_pixels, c.chip_pixels);
        EXPECT_EQ(line.standard_error, c.error);
        // Run and exit code follow from the error here because no row asks for help or the
        // version, which stop the run without an error.
        EXPECT_EQ(line.run, c.error.empty());
        EXPECT_EQ(line.exit_code, c.error.empty() ? 0 : 2);
    }
    // The files around the option are files still.
    EXPECT_EQ(app::parse_command_line({"a.bmp", "--chip-size", "16", "b.bmp"}, "/d").files,
              (std::vector<std::string>{"/d/a.bmp", "/d/b.bmp"}));
}

}  // namespace
