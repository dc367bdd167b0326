// Ctrl+Z on the real keyboard of the X server takes back a stroke, and the
// edit view stays where it was although Ctrl alone scrolls it.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "harness.h"

using namespace e2e;

TEST(Undo, CtrlZTakesBackAStrokeAndLeavesTheViewWhereItWas)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    // A material and a 1024 x 1024 edit sheet of chips, so that each chip
    // shows which one it is.
    write_file(work.filePath("m.bmp"), chip_sheet_bmp(512, 512));
    write_file(work.filePath("e.bmp"), chip_sheet_bmp(1024, 1024));
    write_file(work.filePath("QLX.INI"), settings_text({work.filePath("m.bmp")}, work.filePath("e.bmp")));
    Quillox app(x, work.path());
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    ASSERT_TRUE(x.focus(app.window()));

    // A click in the trough moves the edit view 14 chips right.
    ASSERT_TRUE(app.click(320, 368));
    x.move_pointer({0, 0});
    const auto shows = [&](const QImage& shot, QPoint view_chip, std::uint32_t colour) {
        return app.edit_chip_shows(shot, view_chip, colour);
    };
    ASSERT_TRUE(app.wait_for_screen([&](const QImage& shot) {
        return shows(shot, {0, 0}, chip_colour(14, 0));
    })) << "the view did not scroll";

    // Two strokes of the top-left material chip.
    ASSERT_TRUE(app.paint_at({2, 2}, chip_colour(0, 0)));
    ASSERT_TRUE(app.paint_at({5, 3}, chip_colour(0, 0)));
    x.move_pointer({0, 0});

    // Ctrl goes down first, then Z, as people press it.
    ASSERT_TRUE(x.ctrl_chord("z"));

    // The last stroke is gone, the first is still there, and the view is at
    // column 14 again.
    QImage shot;
    const bool undone = app.wait_for_screen(
        [&](const QImage& s) {
            return shows(s, {5, 3}, chip_colour(19, 3)) && shows(s, {0, 0}, chip_colour(14, 0));
        },
        5000, &shot);
    EXPECT_TRUE(undone) << "view chip (5, 3) shows " << std::hex << app.pixel(shot, 8 + 5 * 32 + 16, 8 + 3 * 32 + 16);
    sleep_ms(hold_ms);
    shot = app.grab();
    for (int row = 0; row < 11; ++row)
        for (int col = 0; col < 11; ++col) {
            const std::uint32_t expected = col == 2 && row == 2 ? chip_colour(0, 0) : chip_colour(14 + col, row);
            EXPECT_TRUE(shows(shot, {col, row}, expected)) << "view chip " << col << ", " << row;
        }
    EXPECT_TRUE(app.running());
}
