/*
 * Starts the program on different settings files and looks at what both views then hold: sheet
 * sizes, pixels, scroll ranges, the counter text and the names kept. Sheets and QLX.INI have to be
 * in the work folder before p.start(), which reads them. A listed name and its loaded bitmap are
 * separate state, so a sheet that fails to load is replaced by a blank one of 512 x 512 while its
 * name stays.
 */
#include <gtest/gtest.h>

#include "app/start_up.h"
#include "editor/main_loop.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

// Pixels of the form are compared without alpha; those of a bitmap carry it and are compared with
// 0xFFFFFFFF instead.
constexpr std::uint32_t white = 0xFFFFFF;

struct Bars {
    int hscroll1, vscroll1, hscroll2, vscroll2;
};

Bars maxima(const editor::EditorState& s)
{
    // Filled by position, so this order must match the declaration of Bars.
    return {s.hscroll1->maximum(), s.vscroll1->maximum(), s.hscroll2->maximum(), s.vscroll2->maximum()};
}

TEST(StartUp, WithoutSettingsBothViewsAreBlankWhiteSheets)
{
    test::Program p;
    p.start();
    auto& s = p.state;
    EXPECT_EQ(s.material_count, 0);
    EXPECT_EQ(s.material_index, 0);
    EXPECT_EQ(s.edit_bitmap.width(), 512);
    EXPECT_EQ(s.edit_bitmap.height(), 512);
    EXPECT_EQ(s.material_bitmap.width(), 512);
    EXPECT_EQ(s.material_bitmap.height(), 512);
    EXPECT_EQ(s.edit2->text(), " 0/ 0");
    // The list has a fixed 51 entries even when none is in use; material_count tells how many are.
    EXPECT_EQ(s.material_files.size(), 51u);
    p.pass();
    // A view is 11 chips of 32 pixels, 352 in all: one spans 8 to 359, the other 400 to 751. The
    // points include corners of both.
    for (auto [x, y] : {std::pair{8, 8}, {359, 359}, {200, 100}, {600, 300}, {751, 359}})
        EXPECT_EQ(p.form.pixel(x, y), white) << x << "," << y;
    for (platform::ScrollBar* bar : {s.hscroll1, s.vscroll1, s.hscroll2, s.vscroll2}) {
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 5);
        EXPECT_EQ(bar->position(), 0);
    }
}

TEST(StartUp, ScrollRangesFollowTheSheetSizes)
{
    // The range's maximum is size / 32 - 11, rounded half away from zero;
    // below zero the bar gets it unchanged (and the toolkit clamps it to 0).
    // Sheets of more than a million pixels are read once the window painted.
    const struct {
        // The maxima are listed before clamping. 496 / 32 - 11 is 4.5 and gives 5, where rounding
        // half to even would give 4; 336 gives -0.5, so -1, which the bar shows as 0.
        int width, height, h_max, v_max;
    } cases[] = {
        {512, 512, 5, 5},     {496, 496, 5, 5}, {336, 336, -1, -1}, {320, 320, -1, -1},
        {1024, 1024, 21, 21}, {640, 480, 9, 4}, {490, 352, 4, 0},   {2048, 1088, 53, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        test::Program p;
        test::write_chip_sheet_bmp(p.work_dir.file("m.bmp"), c.width, c.height);
        test::write_chip_sheet_bmp(p.work_dir.file("e.bmp"), c.width, c.height);
        test::write_bytes(p.work_dir.file("QLX.INI"),
                          "\"" + p.work_dir.file("m.bmp") + "\",END,\"" + p.work_dir.file("e.bmp") + "\"\r\n");
        p.start();
        EXPECT_EQ(p.state.material_bitmap.width(), c.width);
        EXPECT_EQ(p.state.material_bitmap.height(), c.height);
        const Bars b = maxima(p.state);
        EXPECT_EQ(b.hscroll2, std::max(0, c.h_max));
        EXPECT_EQ(b.vscroll2, std::max(0, c.v_max));
        EXPECT_EQ(b.hscroll1, std::max(0, c.h_max));
        EXPECT_EQ(b.vscroll1, std::max(0, c.v_max));
    }
}

TEST(StartUp, SheetsThatCannotBeLoadedAreBlankAndKeepTheirNames)
{
    test::Program p;
    test::write_bytes(p.work_dir.file("notes.txt"), "not a bitmap at all");
    test::write_chip_sheet_bmp(p.work_dir.file("b.bmp"), 64, 64);
    test::write_bytes(p.work_dir.file("QLX.INI"), "\"" + p.work_dir.file("gone.bmp") + "\",\"" +
                                                      p.work_dir.file("b.bmp") + "\",\"c.bmp\",END,\"" +
                                                      p.work_dir.file("notes.txt") + "\"\r\n");
    p.start();
    auto& s = p.state;
    EXPECT_EQ(s.material_count, 3);
    EXPECT_EQ(s.material_files[0], p.work_dir.file("gone.bmp"));
    EXPECT_EQ(s.edit2->text(), " 1/ 3");
    // The current sheet is gone.bmp, the first in the list. A width of 64 would mean that b.bmp
    // had been shown in its place.
    EXPECT_EQ(s.material_bitmap.width(), 512);
    EXPECT_EQ(s.material_bitmap.pixel(100, 100), 0xFFFFFFFFu);
    EXPECT_EQ(s.edit_file_name, p.work_dir.file("notes.txt"));
    EXPECT_EQ(s.edit_bitmap.width(), 512);
    EXPECT_EQ(s.edit_bitmap.pixel(511, 511), 0xFFFFFFFFu);
}

TEST(StartUp, NoViewStateSurvivesARestartButTheFilesDo)
{
    test::Program p;
    // Its size differs from the 512 x 512 of a blank sheet, so the checks below can tell that it
    // was loaded.
    test::write_chip_sheet_bmp(p.work_dir.file("a.bmp"), 640, 480);
    test::write_chip_sheet_bmp(p.work_dir.file("b.bmp"), 64, 64);
    test::write_bytes(p.work_dir.file("QLX.INI"),
                      "\"" + p.work_dir.file("a.bmp") + "\",\"" + p.work_dir.file("b.bmp") + "\",END,\"\"\r\n");
    p.start();
    EXPECT_EQ(p.state.material_index, 0);
    EXPECT_EQ(p.state.material_bitmap.width(), 640);
    EXPECT_EQ(p.state.material_bitmap.height(), 480);
    EXPECT_EQ(p.state.edit_file_name, "");
    // 40 pixels into the view falls in chip 1, which covers 32 to 63, both across and down.
    // Finding chip (1, 1) there shows the view unscrolled.
    EXPECT_EQ(p.form.pixel(400 + 40, 8 + 40), test::chip_colour(1, 1) & 0xFFFFFF);
}

}  // namespace
