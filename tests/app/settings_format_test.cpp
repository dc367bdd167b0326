/*
 * Checks the text form of the settings in memory: parse_settings turns bytes into names and a chip
 * size, format_settings turns them back into bytes. The layout goes by position: material names,
 * the marker END, one field for the edit file, then an optional CHIP record. Tables pin down both
 * directions one by one, and later tests chain them, so that what was written or read must come
 * back the same. A stand-alone reader for the older layout shows that a CHIP record does not
 * disturb the fields before it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings_format.h"
#include "fuzz/seeds.h"
#include "platform/files/text_fields.h"
#include "test_paths.h"

namespace {

using Names = std::vector<std::string>;

struct ParseCase {
    const char* name;
    std::string text;
    Names materials;
    std::string edit_file;
};

TEST(ParseSettings, ReadsTheListAndTheEditFile)
{
    // Quotes do not protect the marker: "END" in quotes ends the list just as the bare word does,
    // while end and End are names. A quote opens a quoted field only as the first character after
    // blanks, so a"b keeps its quote, and so does a field that starts with a mark. Outside quotes
    // a colon separates like a comma, which is why C:\x.bmp falls into C and \x.bmp.
    const std::vector<ParseCase> cases = {
        {"one line", "\"a.bmp\",END,\"b.bmp\"\r\n", {"a.bmp"}, "b.bmp"},
        {"three lines", "\"a.bmp\"\r\nEND\r\n\"b.bmp\"\r\n", {"a.bmp"}, "b.bmp"},
        {"as written with full paths",
         "\"C:\\chips\\town.bmp\",\"C:\\chips\\cave.bmp\",END,\"C:\\maps\\sheet1.bmp\"\r\n",
         {"C:\\chips\\town.bmp", "C:\\chips\\cave.bmp"},
         "C:\\maps\\sheet1.bmp"},
        {"only the end marker", "END,\"\"\r\n", {}, ""},
        {"unquoted names", "a.bmp,END,b.bmp\r\n", {"a.bmp"}, "b.bmp"},
        {"quoted end marker", "\"a\",\"END\",\"b\"\r\n", {"a"}, "b"},
        {"end in small letters is a name", "\"end\",\"End\",END,\"b\"\r\n", {"end", "End"}, "b"},
        {"a bare END ends the list", "\"a\",END,\"b\",\"c\",END,\"d\"\r\n", {"a"}, "b"},
        {"a colon splits an unquoted name", "C:\\x.bmp,END,\"e\"\r\n", {"C", "\\x.bmp"}, "e"},
        {"empty file", "", {}, ""},
        {"ends before the end marker", "\"a\",\"b\"", {"a", "b"}, ""},
        {"ends inside a name", "\"a\",\"b", {"a", "b"}, ""},
        {"ends after the end marker", "\"a\",END,", {"a"}, ""},
        {"ends inside the edit file", "\"a\",END,\"e", {"a"}, "e"},
        {"a byte order mark is skipped", "\xEF\xBB\xBF\"a\",END,\"b\"\r\n", {"a"}, "b"},
        {"a mark before an unquoted name",
         "\xEF\xBB\xBF"
         "a,END,b\r\n",
         {"a"},
         "b"},
        {"only the first mark is skipped",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a,END,b",
         {"\xEF\xBB\xBF"
          "a"},
         "b"},
        {"a mark elsewhere is data", "\"a\",\xEF\xBB\xBF\"b\",END,\"\"", {"a", "\xEF\xBB\xBF\"b\""}, ""},
        {"tabs before quotes", "\t\"a\",\t \"b\",END,\t\"c\"\r\n", {"a", "b"}, "c"},
        {"a quote inside an unquoted name", "a\"b,END,c\"d\"\r\n", {"a\"b"}, "c\"d\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const app::SettingsContent content = app::parse_settings(c.text);
        EXPECT_EQ(content.material_files, c.materials);
        EXPECT_EQ(content.edit_file_name, c.edit_file);
    }
}

// count is separate from the size of materials, because format_settings writes the first count
// entries and ignores the rest of the vector.
struct FormatCase {
    const char* name;
    Names materials;
    std::size_t count;
    std::string edit_file;
    std::string bytes;
};

TEST(FormatSettings, WritesOneLine)
{
    // A quoted field has no way to hold a quote, so such a name is written bare. If it also begins
    // with a byte order mark and comes first, the mark would be the first bytes of the file and be
    // skipped on reading; the space in front prevents that.
    const std::vector<FormatCase> cases = {
        {"two materials", {"town", "cave"}, 2, "sheet1", "\"town\",\"cave\",END,\"sheet1\"\r\n"},
        {"no materials", {}, 0, "sheet1", "END,\"sheet1\"\r\n"},
        {"nothing at all", {}, 0, "", "END,\"\"\r\n"},
        {"entries past the count are not written", {"a", "b", "gone"}, 2, "e", "\"a\",\"b\",END,\"e\"\r\n"},
        {"a name holding a quote goes unquoted", {"a\"b"}, 1, "c\"d", "a\"b,END,c\"d\r\n"},
        {"so does one after a mark, behind a space",
         {"\xEF\xBB\xBF"
          "a\"b"},
         1,
         "",
         " \xEF\xBB\xBF"
         "a\"b,END,\"\"\r\n"},
        {"full paths as held",
         {"C:\\chips\\town.bmp"},
         1,
         "C:\\maps\\sheet1.bmp",
         "\"C:\\chips\\town.bmp\",END,\"C:\\maps\\sheet1.bmp\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::format_settings(c.materials, c.count, c.edit_file), c.bytes);
    }
}

// The reader of the files before the chip size was kept: names up to END,
// the field after it, and nothing more.
app::SettingsContent read_as_before(std::string_view text)
{
    app::SettingsContent content;
    platform::FieldReader reader(text);
    std::string field;
    // next returns false once the text is used up, so a file without END leaves the loop with the
    // names gathered and an empty edit file.
    while (reader.next(field)) {
        if (field == "END") {
            // The field that held END is reused for the one after it, so the comparison has to be
            // done before this call.
            if (reader.next(field))
                content.edit_file_name = field;
            // Stopping here leaves a following CHIP record unread; without it, CHIP and 16 would
            // join the material names.
            break;
        }
        content.material_files.push_back(field);
    }
    return content;
}

// A chip size other than the default is a record after the edit file: the
// reader of old reads such a file's list and edit file as they are, and the
// default size leaves the file as it always was.
TEST(Settings, TheChipSizeFollowsTheEditFile)
{
    // A chip of 0 stands for no size: it writes no record, and reading a file without one gives 0
    // back.
    struct Case {
        const char* what;
        Names materials;
        std::string edit_file;
        int chip;
        std::string bytes;
    };
    // The edit file is written even when empty, as "", because the reader takes whatever follows
    // END for it; without that field CHIP itself would be read as the edit file. For the same
    // reason an edit file named CHIP is not mistaken for a record.
    const Case cases[] = {
        {"none: as always", {"a"}, "e", 0, "\"a\",END,\"e\"\r\n"},
        {"16", {"a", "b"}, "e", 16, "\"a\",\"b\",END,\"e\",CHIP,16\r\n"},
        {"no edit file", {}, "", 48, "END,\"\",CHIP,48\r\n"},
        {"an unquoted edit file", {"a"}, "c\"d", 8, "\"a\",END,c\"d,CHIP,8\r\n"},
        {"an edit file named CHIP", {}, "CHIP", 24, "END,\"CHIP\",CHIP,24\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string written = app::format_settings(c.materials, c.materials.size(), c.edit_file, c.chip);
        EXPECT_EQ(written, c.bytes);
        const app::SettingsContent read = app::parse_settings(written);
        EXPECT_EQ(read.material_files, c.materials);
        EXPECT_EQ(read.edit_file_name, c.edit_file);
        EXPECT_EQ(read.chip_pixels, c.chip);
        const app::SettingsContent before = read_as_before(written);
        EXPECT_EQ(before.material_files, c.materials);
        EXPECT_EQ(before.edit_file_name, c.edit_file);
    }
}

TEST(ParseSettings, TakesTheFirstChipRecordThatIsAWholeNumber)
{
    // Blanks around the fields and a leading zero are accepted, so " 016 " gives 16. A sign,
    // trailing letters, an empty or absent value and the seven-digit number all give 0, the same
    // as no record. With two valid records the first one counts: 64, not 8.
    const std::pair<std::string, int> cases[] = {
        {"END,\"e\",CHIP,16", 16},            // no line end
        {"END,\"e\"\r\nCHIP\r\n16\r\n", 16},  // a field a line
        {"END,\"e\",CHIP:16\r\n", 16},        // a colon ends a field too
        {"END,\"e\", CHIP , 016 \r\n", 16},
        {"END,\"e\",OTHER,1,CHIP,64,CHIP,8\r\n", 64},
        {"END,\"e\",chip,16\r\n", 0},  // the name is compared exactly
        {"END,\"e\",CHIP,16px\r\n", 0},
        {"END,\"e\",CHIP,-16\r\n", 0},
        {"END,\"e\",CHIP,1234567\r\n", 0},
        {"END,\"e\",CHIP,\r\n", 0},
        {"END,\"e\",CHIP", 0},
        {"\"a\",CHIP,16,END,\"e\"\r\n", 0},  // before the end marker it is a name
    };
    for (const auto& [text, chip] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(app::parse_settings(text).chip_pixels, chip);
    }
}

TEST(Settings, EveryStorableNameSurvivesARoundTrip)
{
    // Every byte value but quote, CR, LF and NUL, commas, colons and spaces included.
    std::string every_byte;
    // The counter is an int so that it can reach 256 and end the loop. Of the 255 values from 1
    // up, three are left out, which makes a name of 252 bytes.
    for (int b = 1; b < 256; ++b)
        if (b != '"' && b != '\r' && b != '\n')
            every_byte += static_cast<char>(b);
    // These depend on being written in quotes: the spaces are kept, "END " is not taken for the
    // marker, and the colon and comma do not split the last name. The empty name must keep its
    // place in the list too.
    const Names names = {every_byte, " leading and trailing ", "", "END ", "end", "a:b,c"};
    ASSERT_TRUE(app::storable_in_settings(every_byte));
    const app::SettingsContent content = app::parse_settings(app::format_settings(names, names.size(), every_byte));
    EXPECT_EQ(content.material_files, names);
    EXPECT_EQ(content.edit_file_name, every_byte);

    // A name with a quote is refused even though a bare a"b can be read back. The explicit length
    // 3 is needed because a plain literal would end at the NUL and test just a.
    for (const std::string& name :
         std::vector<std::string>{"a\"b", "a\rb", "a\nb", std::string("a\0b", 3), std::string(1, '\0')})
        EXPECT_FALSE(app::storable_in_settings(name)) << name;
}

// Whatever one run reads, the next run reads too: over every seed of the fuzz
// corpus, and over the corpus a fuzz run has grown here, if there is one.
TEST(Settings, NamesReadWrittenAndReadAgainAreTheNamesRead)
{
    std::vector<fuzz::Seed> files = fuzz::settings_seeds();
    const std::filesystem::path grown = QUILLOX_SOURCE_DIR "/fuzz-build/corpus/settings";
    std::error_code error;
    // With an error code the iterator does not throw for a missing folder but equals the end, so
    // the loop body is skipped and the seeds alone are used.
    for (const auto& entry : std::filesystem::directory_iterator(grown, error)) {
        // Binary mode keeps CR LF pairs and other control bytes as they are in the file.
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    // With no files the loop below would pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const fuzz::Seed& file : files) {
        SCOPED_TRACE(file.name);
        const app::SettingsContent read = app::parse_settings(file.bytes);
        // The values are compared, not the bytes: a file with one field per line comes out as a
        // single line, yet must give the same names and size.
        const app::SettingsContent again = app::parse_settings(app::format_settings(
            read.material_files, read.material_files.size(), read.edit_file_name, read.chip_pixels));
        EXPECT_EQ(again.material_files, read.material_files);
        EXPECT_EQ(again.edit_file_name, read.edit_file_name);
        EXPECT_EQ(again.chip_pixels, read.chip_pixels);
    }
}

TEST(Settings, HostileFilesTakeBoundedTime)
{
    // One limit covers the three inputs together, and a steady clock is not moved by changes to
    // the system time.
    const auto start = std::chrono::steady_clock::now();

    const std::string no_separator(10 * 1024 * 1024, 'x');
    const app::SettingsContent one = app::parse_settings(no_separator);
    ASSERT_EQ(one.material_files.size(), 1u);
    EXPECT_EQ(one.material_files[0].size(), no_separator.size());

    Names thousand;
    for (int i = 0; i < 1000; ++i)
        thousand.push_back("C:\\chips\\sheet" + std::to_string(i) + ".bmp");
    const app::SettingsContent many = app::parse_settings(app::format_settings(thousand, thousand.size(), "e"));
    EXPECT_EQ(many.material_files, thousand);
    EXPECT_EQ(many.edit_file_name, "e");

    // A comma closes one empty name and nothing follows the last, so a million commas give exactly
    // a million names.
    const app::SettingsContent commas = app::parse_settings(std::string(1000000, ','));
    EXPECT_EQ(commas.material_files.size(), 1000000u);

    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
