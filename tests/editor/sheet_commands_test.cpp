#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <cstring>

#include "editor/main_loop.h"
#include "platform/window/form.h"
#include "support/program.h"
#include "support/sheet_rig.h"

namespace {

using editor::Flow;

std::uint32_t le32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Material and edit sheet from files of the given sizes.
test::SheetFiles sizes(int material_w, int material_h, int edit_w = 512, int edit_h = 512)
{
    return {.material_width = material_w, .material_height = material_h, .edit_width = edit_w, .edit_height = edit_h};
}

TEST(SheetCommands, CopyAllKeepsTheEditSheetsSizeAndOnlyChangesWhatItCovers)
{
    test::SheetRig t(sizes(1024, 1024));
    auto& p = t.p;
    t.run("COP");
    EXPECT_EQ(p.state.edit_bitmap.width(), 512);
    EXPECT_EQ(t.edit(511, 511), test::chip_colour(15, 15));
    EXPECT_EQ(p.form.pixel(8 + 40, 8 + 40), test::chip_colour(1, 1) & 0xFFFFFF);  // shown at once

    test::SheetRig small(sizes(320, 200));
    small.run("COP");
    EXPECT_EQ(small.edit(319, 199), test::chip_colour(9, 6));
    EXPECT_EQ(small.edit(320, 0), 0xFF203040u);
    EXPECT_EQ(small.edit(0, 200), 0xFF203040u);

    small.run("NEW");
    for (auto [x, y] : {std::pair{0, 0}, {319, 199}, {511, 511}})
        EXPECT_EQ(small.edit(x, y), 0xFFFFFFFFu);
    EXPECT_EQ(small.p.state.edit_bitmap.width(), 512);
    EXPECT_EQ(small.p.form.pixel(8, 8), 0xFFFFFFu);
}

TEST(SheetCommands, CopyAllCopiesAlpha)
{
    test::SheetRig t(sizes(64, 64, 64, 64));
    QImage material(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            material.setPixel(x, y, static_cast<std::uint32_t>((x + y) * 4) << 24 | 0x102030u * (x % 3));
    ASSERT_TRUE(material.save(QString::fromStdString(t.p.work_dir.file("m.png"))));
    t.p.state.material_bitmap.release();
    t.p.state.material_bitmap.load(t.p.work_dir.file("m.png"));
    editor::enter_main_loop(t.p.state);
    t.run("COP");
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {31, 31}, {17, 3}})
        EXPECT_EQ(t.edit(x, y), material.pixel(x, y)) << x << ", " << y;
    EXPECT_EQ(t.edit(32, 0), 0xFF203040u);
}

TEST(SheetCommands, SaveWritesAnUncompressed24BitFileThatLoadsBackTheSame)
{
    const struct {
        int width, height;
        std::uint32_t row_bytes;
    } cases[] = {{512, 512, 1536}, {498, 37, 1496}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        test::SheetRig t(sizes(64, 64, c.width, c.height));
        t.run("COP");
        const std::string out = t.p.work_dir.file("out.bmp");
        EXPECT_EQ(t.run("SAV", out), Flow::Continue);
        EXPECT_EQ(t.p.state.edit_file_name, out);

        const std::string b = test::read_bytes(out);
        ASSERT_EQ(b.size(), 54u + c.row_bytes * c.height);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(le32(b, 2), b.size());
        EXPECT_EQ(le32(b, 10), 54u);
        EXPECT_EQ(le32(b, 14), 40u);
        EXPECT_EQ(le32(b, 18), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(le32(b, 22), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(le32(b, 26), 1u | (24u << 16));  // planes, bits per pixel
        EXPECT_EQ(le32(b, 30), 0u);
        // Bottom row first, blue green red.
        const std::uint32_t bottom_left = c.height > 64 ? 0xFF203040u : test::chip_colour(0, (c.height - 1) / 32);
        EXPECT_EQ(static_cast<std::uint8_t>(b[54]), bottom_left & 0xFF);
        EXPECT_EQ(static_cast<std::uint8_t>(b[56]), (bottom_left >> 16) & 0xFF);

        std::vector<std::uint32_t> before;
        for (int y = 0; y < c.height; y += 7)
            for (int x = 0; x < c.width; x += 5)
                before.push_back(t.edit(x, y));
        t.run("NEW");
        EXPECT_EQ(t.run("RDL", out), Flow::ReenterLoop);
        std::vector<std::uint32_t> after;
        for (int y = 0; y < c.height; y += 7)
            for (int x = 0; x < c.width; x += 5)
                after.push_back(t.edit(x, y));
        EXPECT_EQ(before, after);
    }
}

TEST(SheetCommands, LoadingAFileThatIsNotABitmapGivesABlankSheetAndKeepsTheName)
{
    test::SheetRig t(sizes(64, 64, 1024, 1024));
    auto& p = t.p;
    p.state.edit_scroll_x = 12;
    test::write_bytes(p.work_dir.file("notes.txt"), "hello");
    EXPECT_EQ(t.run("RDL", p.work_dir.file("notes.txt")), Flow::ReenterLoop);
    EXPECT_EQ(p.state.edit_bitmap.width(), 512);
    EXPECT_EQ(t.edit(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(p.state.edit_file_name, p.work_dir.file("notes.txt"));
    EXPECT_EQ(p.state.hscroll1->maximum(), 5);
    EXPECT_EQ(p.state.vscroll1->maximum(), 5);
    EXPECT_EQ(p.state.edit_scroll_x, 12);  // not clamped to the smaller sheet
}

TEST(SheetCommands, AFailedSaveKeepsTheOldFileTheSheetAndTheName)
{
    test::SheetRig t(sizes(64, 64));
    auto& p = t.p;
    t.run("COP");
    const std::string good = p.work_dir.file("good.bmp");
    t.run("SAV", good);
    const std::string saved = test::read_bytes(good);
    t.run("NEW");
    test::write_bytes(p.work_dir.file("plain"), "x");
    QDir().mkpath(QString::fromStdString(p.work_dir.file("folder.bmp")));

    for (const std::string& target : {p.work_dir.file("plain/sheet.bmp"), p.work_dir.file("folder.bmp")}) {
        SCOPED_TRACE(target);
        p.dialogs().calls.clear();
        EXPECT_EQ(t.run("SAV", target), Flow::Continue);
        EXPECT_EQ(p.state.edit_file_name, good);
        ASSERT_EQ(p.dialogs().calls.size(), 1u);
        EXPECT_EQ(p.dialogs().calls[0].kind, platform::DialogCall::Kind::Message);
        EXPECT_NE(p.dialogs().calls[0].text.find(target), std::string::npos);
        EXPECT_TRUE(p.state.edit_bitmap.holds_image());
    }
    EXPECT_EQ(test::read_bytes(good), saved);
    EXPECT_EQ(test::read_bytes(p.work_dir.file("plain")), "x");
}

}  // namespace
