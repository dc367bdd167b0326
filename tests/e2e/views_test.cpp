// A maximised window, zoomed in with Ctrl and the wheel: the views show more
// chips, the chip under the pointer stays put, and a stroke at 2x stamps the
// chips the pointer crossed.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;

TEST(Views, AStrokeAtTwiceTheSizeInAMaximisedWindow)
{
    XServer x({.screen = {1600, 1000}, .window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    write_file(work.filePath("chips.bmp"), chip_sheet_bmp(512, 512));
    write_file(work.filePath("edit.bmp"), chip_sheet_bmp(1024, 1024));
    write_file(work.filePath("QLX.INI"), settings_text({work.filePath("chips.bmp")}, work.filePath("edit.bmp")));
    Quillox app(x, work.path());
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();

    ASSERT_TRUE(
        x.run("wmctrl", {"-i", "-r", QString::number(app.window()), "-b", "add,maximized_vert,maximized_horz"}));
    ASSERT_TRUE(wait_until([&] { return x.window_rect(app.window()).value_or(QRect()).width() == 1600; }, 5000));
    ASSERT_TRUE(app.wait_ready());
    // Edit view chips 30 across and 24 down, and the material view beside
    // it, 1040 pixels from the left.
    const auto edit_at = [](int col, int row, int cell) {
        return QPoint(8 + col * cell + cell / 2, 8 + row * cell + cell / 2);
    };
    QImage shot;
    ASSERT_TRUE(app.wait_for_screen(
        [&](const QImage& s) {
            return app.pixel(s, edit_at(30, 24, 32).x(), edit_at(30, 24, 32).y()) == chip_colour(30, 24) &&
                   app.pixel(s, 1040 + 15 * 32 + 16, 8 + 15 * 32 + 16) == chip_colour(15, 15);
        },
        10000, &shot))
        << "maximised, the views did not grow";

    // Material chip (3, 2) selected with a click.
    const QPoint material(1040 + 3 * 32 + 16, 8 + 2 * 32 + 16);
    ASSERT_TRUE(x.move_pointer(app.root(material.x(), material.y())));
    ASSERT_TRUE(x.button(true));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.button(false));

    // Ctrl and one notch of the wheel over edit chip (12, 6): 2x, the chip
    // staying under the pointer, which is now in view chip (6, 3).
    const QPoint over = edit_at(12, 6, 32);
    ASSERT_TRUE(x.move_pointer(app.root(over.x(), over.y())));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.key_down("ctrl"));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.xdotool({"click", "4"}));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.key_up("ctrl"));
    ASSERT_TRUE(app.wait_for_screen(
        [&](const QImage& s) {
            return app.pixel(s, over.x(), over.y()) == chip_colour(12, 6) &&
                   app.pixel(s, 8 + 6 * 64 + 2, 8 + 3 * 64 + 2) == chip_colour(12, 6) &&
                   app.pixel(s, 8 + 6 * 64 + 61, 8 + 3 * 64 + 61) == chip_colour(12, 6) &&
                   app.pixel(s, 8 + 7 * 64 + 2, 8 + 3 * 64 + 30) == chip_colour(13, 6);
        },
        10000, &shot))
        << "no 2x view about the chip under the pointer";

    // A stroke from view chip (8, 5) to (10, 5): sheet chips 14 to 16 of row 8.
    const QPoint from = edit_at(8, 5, 64), to = edit_at(10, 5, 64);
    ASSERT_TRUE(x.move_pointer(app.root(from.x(), from.y())));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.button(true));
    sleep_ms(hold_ms);
    for (int step = 1; step <= 8; ++step) {
        ASSERT_TRUE(x.move_pointer(app.root(from.x() + (to.x() - from.x()) * step / 8, from.y())));
        sleep_ms(40);
    }
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.button(false));
    ASSERT_TRUE(x.move_pointer(app.root(over.x(), 8 + 12 * 64)));
    EXPECT_TRUE(app.wait_for_screen(
        [&](const QImage& s) {
            for (int col = 8; col <= 10; ++col)
                for (const QPoint corner : {QPoint(3, 3), QPoint(60, 60)})
                    if (app.pixel(s, 8 + col * 64 + corner.x(), 8 + 5 * 64 + corner.y()) != chip_colour(3, 2))
                        return false;
            return app.pixel(s, 8 + 7 * 64 + 30, 8 + 5 * 64 + 30) == chip_colour(13, 8) &&
                   app.pixel(s, 8 + 11 * 64 + 30, 8 + 5 * 64 + 30) == chip_colour(17, 8) &&
                   app.pixel(s, 8 + 9 * 64 + 30, 8 + 4 * 64 + 30) == chip_colour(15, 7);
        },
        10000, &shot))
        << "the stroke at 2x did not stamp exactly the chips it crossed";
}
