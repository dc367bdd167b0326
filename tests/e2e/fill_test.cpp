// Fill and erase in the real window: F over the edit view covers a sheet of
// one colour with a 2 x 2 stamp, F held with a drag fills a rectangle, E held
// while painting makes chips transparent, and each undoes in one step.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;

namespace {

constexpr std::uint32_t grey = 0xCCCCCC;  // the checkerboard's other square

// The stamp's chip at edit chip (col, row) for a 2 x 2 stamp of material
// chips (0, 0) to (1, 1) tiled from edit chip (3, 2).
std::uint32_t tiled(int col, int row) { return chip_colour(((col - 3) % 2 + 2) % 2, ((row - 2) % 2 + 2) % 2); }

}  // namespace

TEST(Fill, FCoversTheSheetSeamlesslyEHeldErasesAndEachUndoesInOneStep)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString material = work.filePath("grass.bmp");
    const QString edit = work.filePath("town.bmp");
    const QString saved = work.filePath("town.png");
    write_file(material, chip_sheet_bmp(512, 512));
    // A 20 x 15 chip sheet of white.
    write_file(edit, chip_sheet_bmp(640, 480, [](int, int) { return std::optional<std::uint32_t>(white); }));
    write_file(work.filePath("QLX.INI"), settings_text({material}, edit));

    Quillox app(x, work.path());
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    ASSERT_TRUE(x.focus(app.window()));
    ASSERT_TRUE(app.drag_material({0, 0}, {1, 1}));

    // F with the pointer over edit chip (3, 2): every chip of the view, the
    // pattern running on across all of them.
    const auto shows_fill = [&](const QImage& s) {
        for (int row = 0; row < 11; ++row)
            for (int col = 0; col < 11; ++col)
                if (!app.edit_chip_shows(s, {col, row}, tiled(col, row)))
                    return false;
        return true;
    };
    const auto shows_white = [&](const QImage& s) {
        return app.edit_chip_shows(s, {0, 0}, white) && app.edit_chip_shows(s, {10, 10}, white) &&
               app.edit_chip_shows(s, {3, 2}, white);
    };
    const QPoint aim = edit_chip_centre({3, 2});
    ASSERT_TRUE(app.move(aim.x(), aim.y()));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.hold_key("f"));
    ASSERT_TRUE(app.move(380, 200));
    QImage shot;
    EXPECT_TRUE(app.wait_for_screen(shows_fill, 10000, &shot)) << "the fill does not show";
    shot.save(work.filePath("filled.png"));

    ASSERT_TRUE(x.ctrl_chord("z"));
    EXPECT_TRUE(app.wait_for_screen(shows_white)) << "one undo does not take the whole fill back";
    ASSERT_TRUE(x.ctrl_chord("y"));
    ASSERT_TRUE(app.wait_for_screen(shows_fill)) << "redo does not bring the fill back";

    // E held while pressing on chip (5, 5): the stamp's 2 x 2 chips there
    // become transparent and show the checkerboard.
    const QPoint erase_at = edit_chip_centre({5, 5});
    ASSERT_TRUE(app.move(erase_at.x(), erase_at.y()));
    ASSERT_TRUE(x.key_down("e"));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.button(true));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.button(false));
    ASSERT_TRUE(x.key_up("e"));
    ASSERT_TRUE(app.move(380, 200));
    const auto shows_erased = [&](const QImage& s) {
        for (const QPoint c : {QPoint(5, 5), QPoint(6, 5), QPoint(5, 6), QPoint(6, 6)}) {
            const QPoint corner = edit_view_origin + c * 32;
            if (app.pixel(s, corner.x() + 2, corner.y() + 2) != white ||
                app.pixel(s, corner.x() + 10, corner.y() + 2) != grey)
                return false;
        }
        return app.edit_chip_shows(s, {7, 5}, tiled(7, 5)) && app.edit_chip_shows(s, {5, 7}, tiled(5, 7));
    };
    EXPECT_TRUE(app.wait_for_screen(shows_erased, 10000, &shot)) << "erasing does not show";
    shot.save(work.filePath("erased.png"));
    ASSERT_TRUE(x.ctrl_chord("z"));
    EXPECT_TRUE(app.wait_for_screen([&](const QImage& s) {
        return app.edit_chip_shows(s, {5, 5}, tiled(5, 5));
    })) << "one undo does not take the erase back";
    ASSERT_TRUE(x.ctrl_chord("y"));
    ASSERT_TRUE(app.wait_for_screen(shows_erased));

    // F held and a drag from chip (1, 8) to (2, 9) with a one-chip stamp:
    // those four chips only.
    ASSERT_TRUE(app.drag_material({4, 4}, {4, 4}));
    const QPoint from = edit_chip_centre({1, 8});
    const QPoint to = edit_chip_centre({2, 9});
    ASSERT_TRUE(app.move(from.x(), from.y()));
    ASSERT_TRUE(x.key_down("f"));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.button(true));
    sleep_ms(hold_ms);
    ASSERT_TRUE(app.move(to.x(), to.y()));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.button(false));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.key_up("f"));
    ASSERT_TRUE(app.move(380, 200));
    EXPECT_TRUE(app.wait_for_screen(
        [&](const QImage& s) {
            return app.edit_chip_shows(s, {1, 8}, chip_colour(4, 4)) &&
                   app.edit_chip_shows(s, {2, 9}, chip_colour(4, 4)) &&
                   app.edit_chip_shows(s, {1, 9}, chip_colour(4, 4)) &&
                   app.edit_chip_shows(s, {2, 8}, chip_colour(4, 4));
        },
        10000, &shot))
        << "the rectangle fill does not show";
    EXPECT_TRUE(app.edit_chip_shows(shot, {0, 8}, tiled(0, 8)));
    EXPECT_TRUE(app.edit_chip_shows(shot, {3, 9}, tiled(3, 9)));
    EXPECT_TRUE(app.edit_chip_shows(shot, {1, 10}, tiled(1, 10)));

    // Saved under a .png name: the erased chips fully transparent in the
    // file, the filled ones as shown.
    ASSERT_TRUE(app.choose_file(edit_save_button, "編集ファイルの保存", saved)) << app.log().toStdString();
    ASSERT_TRUE(wait_until([&] { return QFile::exists(saved); }, 10000)) << "nothing saved";
    const QImage file = QImage(saved).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(file.size(), QSize(640, 480));
    EXPECT_EQ(file.pixel(5 * chip + 3, 5 * chip + 3) >> 24, 0u);
    EXPECT_EQ(file.pixel(7 * chip - 1, 7 * chip - 1) >> 24, 0u);
    EXPECT_EQ(file.pixel(19 * chip + 3, 14 * chip + 3), 0xFF000000u | tiled(19, 14));
    EXPECT_EQ(file.pixel(7 * chip + 3, 5 * chip + 3), 0xFF000000u | tiled(7, 5));
}
