/*
 * Feeds filter strings of label(patterns) entries, parted by semicolons, to the parser and
 * compares labels and pattern lists, then checks that malformed strings throw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/files/file_filter.h"
#include "platform/runtime_error.h"

namespace {

TEST(FileFilter, EntriesBecomeFileTypes)
{
    struct Case {
        const char* text;
        std::vector<platform::FileType> expected;
    };
    // A label keeps its entry's text whole, brackets and inner blanks included, while the patterns
    // are trimmed; the semicolon that ends the second string adds no entry.
    const Case cases[] = {
        {"ビットマップファイル(*.BMP);すべてのファイル(*.*)",
         {{"ビットマップファイル(*.BMP)", {"*.BMP"}}, {"すべてのファイル(*.*)", {"*.*"}}}},
        {"Images( *.bmp ,\t*.dib );", {{"Images( *.bmp ,\t*.dib )", {"*.bmp", "*.dib"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto types = platform::parse_file_filter(c.text);
        ASSERT_EQ(types.size(), c.expected.size());
        for (std::size_t i = 0; i < types.size(); ++i) {
            EXPECT_EQ(types[i].label, c.expected[i].label);
            EXPECT_EQ(types[i].patterns, c.expected[i].patterns);
        }
    }
    // One bad entry spoils the whole string: "a(*.a);b" throws although its first entry is well
    // formed.
    for (const char* bad : {"", ";", "Bitmap *.bmp", "Bitmap(*.bmp", "Bitmap(*.bmp) x", "Bitmap( )", "a(*.a);b"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(platform::parse_file_filter(bad), platform::RuntimeError);
    }
}

}  // namespace
