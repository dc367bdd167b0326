// Chips of 16 on the real window: started with --chip-size 16, two chips of
// the material selected and stamped at chip (3, 2) land at pixel (48, 32) of
// the saved file, and the next start in the folder works in chips of 16 again.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness.h"

using namespace e2e;

TEST(ChipSize, SixteenPixelChipsAreSelectedStampedSavedAndKeptForTheFolder)
{
    constexpr int small = 16;
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString edit = write_chip_folder(work.path());
    const std::string original = read_file(edit);

    {
        Quillox app(x, work.path(), {}, {"--chip-size", "16"});
        ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
        ASSERT_TRUE(x.focus(app.window()));

        // Chips 1 and 2 of the material's top row: the right half of its
        // first 32 pixel chip and the left half of its second.
        ASSERT_TRUE(app.drag_material({1, 0}, {2, 0}, small));
        ASSERT_TRUE(app.paint_at({3, 2}, chip_colour(0, 0), small));
        x.move_pointer({0, 0});
        ASSERT_TRUE(x.ctrl_chord("s"));
        ASSERT_TRUE(wait_until([&] { return read_file(edit) != original; }, 10000)) << "not saved";

        const std::string saved = read_file(edit);
        int wrong = 0;
        for (int y = 0; y < 512; ++y) {
            for (int px = 0; px < 512; ++px) {
                std::uint32_t expected = white;
                if (y >= 32 && y < 48 && px >= 48 && px < 64)
                    expected = chip_colour(0, 0);
                else if (y >= 32 && y < 48 && px >= 64 && px < 80)
                    expected = chip_colour(1, 0);
                if (bmp_pixel(saved, 512, 512, px, y) != expected && wrong++ < 5)
                    ADD_FAILURE() << "saved pixel " << px << ", " << y << " is " << std::hex
                                  << bmp_pixel(saved, 512, 512, px, y);
            }
        }
        EXPECT_EQ(wrong, 0) << "saved pixels that differ";

        int code = -1;
        ASSERT_TRUE(app.exit_answering_yes(&code));
        EXPECT_EQ(code, 0);
    }
    std::string kept = settings_text({work.filePath("m.bmp")}, edit);
    kept.insert(kept.size() - 2, ",CHIP,16");  // before the line's CR LF
    EXPECT_EQ(read_file(work.filePath("QLX.INI")), kept);

    // Started again without the option: the rulers tick every 16 pixels, and
    // the hover frame is a chip of 16.
    Quillox again(x, work.path());
    ASSERT_TRUE(again.wait_ready()) << again.log().toStdString();
    ASSERT_TRUE(x.focus(again.window()));
    ASSERT_TRUE(again.move(8 + 8, 8 + 8));
    QImage shot;
    EXPECT_TRUE(again.wait_for_screen(
        [&](const QImage& s) { return again.pixel(s, 8 + 15, 8) == black && again.pixel(s, 8 + 16, 8) == white; },
        10000, &shot));
    EXPECT_EQ(again.pixel(shot, 8 + 16, 395), black) << "a tick at the second chip of 16";
    EXPECT_EQ(again.pixel(shot, 8 + 32 + 16, 395), black);
    int code = -1;
    ASSERT_TRUE(again.exit_answering_yes(&code));
}
