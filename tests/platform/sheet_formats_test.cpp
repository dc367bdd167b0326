/*
 * Checks that reading picks a sheet's format from its leading bytes while writing picks it from
 * the file name. Tables of names and byte strings exercise each choice alone, then a PNG renamed
 * to .bmp goes through a bitmap's load and save, where both choices meet.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>

#include "platform/image/bitmap.h"
#include "platform/image/sheet_formats.h"
#include "support/program.h"

namespace {

// The span only views the string's storage, so the string must outlive it.
std::span<const std::uint8_t> bytes_of(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A file is read by the format its first bytes show and written in the format
// its name says, whatever the other would suggest.
TEST(SheetFormats, ReadByContentWrittenByName)
{
    // Only the last extension counts, in either case; a name without a dot, or with an unknown
    // extension, is written as a bitmap.
    const struct {
        const char* name;
        const platform::SheetFormat* written;
    } names[] = {
        {"a.png", &platform::png_format()},     {"a.PNG", &platform::png_format()},
        {"a.bmp", &platform::bmp_format()},     {"a.txt", &platform::bmp_format()},
        {"png", &platform::bmp_format()},       {"a.png.bmp", &platform::bmp_format()},
        {"a.bmp.Png", &platform::png_format()},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        // Formats are compared by address, so each accessor has to return the same object every
        // time.
        EXPECT_EQ(&platform::format_writing(c.name), c.written);
    }

    const struct {
        const char* what;
        std::string bytes;
        const platform::SheetFormat* read;
    } contents[] = {
        {"bitmap", std::string("BM") + std::string(60, '\0'), &platform::bmp_format()},
        {"PNG", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20, '\0'), &platform::png_format()},
        {"PNG signature cut short", std::string("\x89PNG\r\n", 6), nullptr},
        {"text", "hello", nullptr},
        {"empty", "", nullptr},
    };
    for (const auto& c : contents) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::format_reading(bytes_of(c.bytes)), c.read);
    }
}

TEST(SheetFormats, APngNamedBmpLoadsAsPngAndSavesAsTheNameSays)
{
    test::ScopedWorkDir dir;
    platform::Bitmap sheet;
    sheet.create_filled(64, 32, 0x80102030u);
    sheet.save(dir.file("t.png"));
    // Only the name changes; the bytes stay PNG.
    std::rename(dir.file("t.png").c_str(), dir.file("t.bmp").c_str());

    platform::Bitmap loaded;
    loaded.load(dir.file("t.bmp"));
    EXPECT_EQ(loaded.width(), 64);
    // The alpha of 0x80 must survive the PNG round trip too.
    EXPECT_EQ(loaded.pixel(63, 31), 0x80102030u);
    loaded.save(dir.file("t.bmp"));
    EXPECT_EQ(test::read_bytes(dir.file("t.bmp")).substr(0, 2), "BM");
}

}  // namespace
