// The stamp on the real X server: H and R flip and turn a selection, a
// right-button drag over the edit view picks chips up, and Shift composites
// a translucent chip over the sheet.
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

#include "harness.h"

using namespace e2e;

namespace {

// Chip (2, 1) of the material is half transparent.
constexpr std::uint32_t half_alpha = 128;
bool translucent_chip(int x, int y) { return x / chip == 2 && y / chip == 1; }

}  // namespace

TEST(Stamp, FlipTurnPickUpAndCompositeAsAUserDoes)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString material = work.filePath("tiles.png");
    ASSERT_TRUE(write_chip_sheet_png(material, 512, 512,
                                     [](int px, int y) { return translucent_chip(px, y) ? half_alpha : 255u; }));
    write_file(work.filePath("QLX.INI"), settings_text({material}, work.filePath("edit.bmp")));
    Quillox app(x, work.path());
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    ASSERT_TRUE(x.focus(app.window()));

    const auto shows = [&](const QImage& shot, QPoint view_chip, std::uint32_t colour) {
        return app.edit_chip_shows(shot, view_chip, colour);
    };
    const auto press = [&](const char* key) { EXPECT_TRUE(x.hold_key(key)); };
    const std::uint32_t c0 = chip_colour(0, 0), c1 = chip_colour(1, 0);

    // Chips (0, 0) and (1, 0), flipped left-right: the selection frame turns
    // dashed, and the stamp lands as (1, 0) then (0, 0).
    ASSERT_TRUE(app.drag_material({0, 0}, {1, 0}));
    press("h");
    EXPECT_TRUE(app.wait_for_screen([&](const QImage& shot) {
        return app.pixel(shot, 400, 8) == inverted(c0) && app.pixel(shot, 404, 8) == c0;
    })) << "the selection frame is not dashed";
    ASSERT_TRUE(app.paint_at({2, 2}, c1));
    // Turned clockwise it stands upright: (1, 0) above (0, 0).
    press("r");
    ASSERT_TRUE(app.paint_at({5, 5}, c1));
    x.move_pointer({0, 0});
    QImage shot;
    EXPECT_TRUE(app.wait_for_screen(
        [&](const QImage& s) {
            return shows(s, {2, 2}, c1) && shows(s, {3, 2}, c0) && shows(s, {5, 5}, c1) && shows(s, {5, 6}, c0) &&
                   shows(s, {6, 5}, white);
        },
        5000, &shot))
        << "flipped and turned stamps did not land";

    // A right-button drag from edit chip (2, 2) to (3, 2) picks up those two
    // chips; its frame shows while the button is held.
    const QPoint from = edit_chip_centre({2, 2}), to = edit_chip_centre({3, 2});
    ASSERT_TRUE(app.move(from.x(), from.y()));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.button(true, 3));
    sleep_ms(hold_ms);
    ASSERT_TRUE(app.move(to.x(), to.y()));
    EXPECT_TRUE(app.wait_for_screen([&](const QImage& s) {
        return app.pixel(s, 8 + 64, 8 + 64) == inverted(c1) && app.pixel(s, 8 + 128 - 1, 8 + 96 - 1) == inverted(c0);
    })) << "no frame around the chips being picked up";
    ASSERT_TRUE(x.button(false, 3));
    sleep_ms(hold_ms);
    // Painted elsewhere, also over the picked chips themselves.
    ASSERT_TRUE(app.paint_at({0, 9}, c1));
    ASSERT_TRUE(app.paint_at({3, 2}, c1));
    x.move_pointer({0, 0});
    EXPECT_TRUE(app.wait_for_screen(
        [&](const QImage& s) {
            return shows(s, {0, 9}, c1) && shows(s, {1, 9}, c0) && shows(s, {2, 2}, c1) && shows(s, {3, 2}, c1) &&
                   shows(s, {4, 2}, c0);
        },
        5000, &shot))
        << "the picked-up stamp did not land";

    // The translucent chip (2, 1) with Shift held: composited over the white
    // sheet, the view shows an opaque blend, not the checkerboard.
    ASSERT_TRUE(app.drag_material({2, 1}, {2, 1}));
    ASSERT_TRUE(x.key_down("Shift_L"));
    sleep_ms(hold_ms);
    const std::uint32_t composited = over_opaque(chip_colour(2, 1), half_alpha, white);
    ASSERT_TRUE(app.paint_at({8, 8}, composited));
    ASSERT_TRUE(x.key_up("Shift_L"));
    x.move_pointer({0, 0});
    EXPECT_TRUE(app.wait_for_screen(
        [&](const QImage& s) {
            // Both squares of the checkerboard would show a different blend.
            return app.pixel(s, 8 + 256 + 2, 8 + 256 + 2) == composited &&
                   app.pixel(s, 8 + 256 + 10, 8 + 256 + 2) == composited;
        },
        5000, &shot))
        << "shows " << std::hex << app.pixel(shot, 8 + 256 + 2, 8 + 256 + 2) << " and "
        << app.pixel(shot, 8 + 256 + 10, 8 + 256 + 2) << ", not " << composited;
    EXPECT_TRUE(app.running());
}
