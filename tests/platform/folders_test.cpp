/*
 * Checks the order in which file names are sorted, then a folder listing that relies on it. The
 * listing test builds files, a subfolder and links on disk and compares the full paths that come
 * back, along with the small questions about what a path names.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files/folders.h"
#include "support/program.h"

namespace {

TEST(NameOrder, NumbersCompareByValueAndTheRestByteByByte)
{
    // Each list is in order; every pair is compared both ways.
    // In "t007", "t7", "t08" the first two have equal values: the bytes decide.
    const std::vector<std::vector<std::string>> orders = {
        {"tile2", "tile10", "tile100"},
        {"a", "a1", "a1b", "a2", "b"},
        {"t007", "t7", "t08"},
        {"A.bmp", "B.bmp", "a.bmp"},
        {"x9y", "x10", "x10y"},
        {"", "0", "1", "01a"},
        {"9z", "10"},
    };
    for (const auto& order : orders) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(order[i]);
            EXPECT_FALSE(platform::name_order(order[i], order[i]));
            for (std::size_t j = i + 1; j < order.size(); ++j) {
                EXPECT_TRUE(platform::name_order(order[i], order[j])) << order[j];
                EXPECT_FALSE(platform::name_order(order[j], order[i])) << order[j];
            }
        }
    }
}

TEST(FolderFiles, ListsTheFilesDirectlyInAFolderInNameOrder)
{
    test::ScopedWorkDir dir;
    QDir().mkpath("f/sub");
    for (const char* name : {"f/b10", "f/b9", "f/a", "f/sub/c"})
        test::write_bytes(dir.file(name), "x");
    QFile::link(QString::fromStdString(dir.file("f/a")), "f/link");
    // A link to nothing is left out of the listing, yet its name counts as taken, because no new
    // file could be made there without meeting the link.
    QFile::link(QString::fromStdString(dir.file("f/gone")), "f/broken");

    const platform::FolderFiles listed = platform::folder_files(dir.file("f"));
    EXPECT_EQ(listed.error, "");
    EXPECT_EQ(listed.files,
              (std::vector<std::string>{dir.file("f/a"), dir.file("f/b9"), dir.file("f/b10"), dir.file("f/link")}));
    EXPECT_TRUE(platform::is_folder(dir.file("f/sub")));
    EXPECT_FALSE(platform::is_folder(dir.file("f/a")));
    EXPECT_TRUE(platform::name_taken(dir.file("f/broken")));
    EXPECT_FALSE(platform::name_taken(dir.file("f/gone")));

    const platform::FolderFiles missing = platform::folder_files(dir.file("none"));
    EXPECT_TRUE(missing.files.empty());
    EXPECT_NE(missing.error, "");
}

}  // namespace
