// Sheets of a chosen size on the real X server: the view brought back inside
// a smaller sheet, and a new sheet made, painted, grown, undone and saved
// through the size dialogs, typed into as a user does.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "harness.h"

using namespace e2e;

namespace {

class SheetSize : public testing::Test {
protected:
    void start(const std::string& edit_file)
    {
        ASSERT_TRUE(x.ok()) << x.error().toStdString();
        x.move_pointer({0, 0});
        write_file(work.filePath("m.bmp"), chip_sheet_bmp(512, 512));
        write_file(work.filePath("QLX.INI"),
                   settings_text({work.filePath("m.bmp")}, QString::fromStdString(edit_file)));
        app = std::make_unique<Quillox>(x, work.path());
        ASSERT_TRUE(app->wait_ready()) << app->log().toStdString();
        ASSERT_TRUE(x.focus(app->window()));
    }

    bool shows(const QImage& shot, QPoint view_chip, std::uint32_t colour) const
    {
        return app->edit_chip_shows(shot, view_chip, colour);
    }
    bool wait_shows(QPoint view_chip, std::uint32_t colour, QImage* last = nullptr) const
    {
        return app->wait_for_screen([&](const QImage& shot) { return shows(shot, view_chip, colour); }, 5000, last);
    }

    // Held keys, as people press them: each down for a while, then let go.
    void hold(const QString& key, int ms = hold_ms) const { ASSERT_TRUE(x.hold_key(key, ms)); }
    void chord(const QString& key) const
    {
        ASSERT_TRUE(x.ctrl_chord(key));
        sleep_ms(hold_ms);
    }

    // Types the width, Tab, the height and Enter into the size dialog titled
    // title, and waits until it has gone.
    void answer_size(const QString& title, const QString& width, const QString& height) const
    {
        const auto dialog = x.wait_for_window(title);
        ASSERT_TRUE(dialog) << "no dialog " << title.toStdString();
        ASSERT_TRUE(x.focus(*dialog));
        ASSERT_TRUE(x.type(width));
        ASSERT_TRUE(x.key("Tab"));
        ASSERT_TRUE(x.type(height));
        ASSERT_TRUE(x.key("Return"));
        ASSERT_TRUE(x.wait_window_gone(*dialog));
        ASSERT_TRUE(x.focus(app->window()));
    }

    QImage column_cell(const QImage& shot, int i) const { return shot.copy(9 + 32 * i, 376, 13, 17); }
    QImage edit_bar(const QImage& shot) const { return shot.copy(8, 360, 352, 16); }

    XServer x{{.window_manager = true}};
    QTemporaryDir work;
    std::unique_ptr<Quillox> app;
};

}  // namespace

TEST_F(SheetSize, LoadingASmallerSheetBringsTheViewRulerAndBarBackInside)
{
    // 106 x 12 chips, their colours repeating every 32 columns.
    write_file(work.filePath("wide.bmp"), chip_sheet_bmp(106 * chip, 12 * chip, [](int px, int py) {
                   return std::optional<std::uint32_t>(chip_colour(px / chip % 32, py / chip));
               }));
    write_file(work.filePath("small.bmp"), chip_sheet_bmp(20 * chip, 15 * chip));
    start(work.filePath("wide.bmp").toStdString());
    const QImage at_start = app->grab();

    // Two clicks in the trough: column 28.
    ASSERT_TRUE(app->click(320, 368));
    ASSERT_TRUE(wait_shows({0, 0}, chip_colour(14, 0)));
    ASSERT_TRUE(app->click(320, 368));
    ASSERT_TRUE(wait_shows({0, 0}, chip_colour(28, 0)));

    ASSERT_TRUE(app->choose_file(edit_load_button, "編集ファイルの読込", work.filePath("small.bmp")));
    x.move_pointer({0, 0});
    // The last column the 20-chip sheet lets the view start at is 9.
    QImage shot;
    ASSERT_TRUE(app->wait_for_screen(
        [&](const QImage& s) {
            return shows(s, {0, 0}, chip_colour(9, 0)) && shows(s, {10, 10}, chip_colour(19, 10));
        },
        5000, &shot))
        << "view chip (0, 0) shows " << std::hex << app->pixel(shot, 24, 24);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(column_cell(shot, i), column_cell(at_start, 9 + i)) << "ruler cell " << i;
    const QImage bar_at_end = edit_bar(shot);

    // The bar agrees: three chips left it moves, and back at the end it is
    // where it was after the load.
    hold("Left", 3 * 30);
    ASSERT_TRUE(app->wait_for_screen(
        [&](const QImage& s) {
            return !shows(s, {0, 0}, chip_colour(9, 0));
        },
        5000, &shot));
    EXPECT_NE(edit_bar(shot), bar_at_end);
    hold("Right", 600);
    ASSERT_TRUE(wait_shows({0, 0}, chip_colour(9, 0), &shot));
    sleep_ms(hold_ms);
    EXPECT_EQ(edit_bar(app->grab()), bar_at_end);

    // Stamping lands on the sheet: the top-left material chip at sheet chip 12, 3.
    EXPECT_TRUE(app->paint_at({3, 3}, chip_colour(0, 0)));
}

TEST_F(SheetSize, ANewSheetIsPaintedGrownUndoneRedoneAndSaved)
{
    start("");
    // Esc cancels the dialog, and stays with it: no question whether to quit.
    chord("n");
    const auto cancelled = x.wait_for_window("新規作成");
    ASSERT_TRUE(cancelled);
    ASSERT_TRUE(x.focus(*cancelled));
    hold("Escape", 100);
    ASSERT_TRUE(x.wait_window_gone(*cancelled));
    sleep_ms(4 * hold_ms);
    EXPECT_TRUE(x.windows_titled("確認").empty());
    ASSERT_TRUE(x.focus(app->window()));

    // Ctrl+N: a 20 x 15 chip sheet.
    chord("n");
    answer_size("新規作成", "20", "15");
    ASSERT_TRUE(app->paint_at({2, 2}, chip_colour(0, 0)));
    x.move_pointer({0, 0});
    QImage shot;
    ASSERT_TRUE(wait_shows({10, 10}, white, &shot));

    // Shift+click on 新規 offers the canvas: 30 x 20, the painting kept at its place.
    ASSERT_TRUE(x.key_down("Shift_L"));
    sleep_ms(hold_ms);
    ASSERT_TRUE(app->click(44, 428));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.key_up("Shift_L"));
    sleep_ms(2 * hold_ms);
    ASSERT_TRUE(x.key("r"));
    answer_size("キャンバスのサイズ", "30", "20");
    x.move_pointer({0, 0});
    EXPECT_TRUE(wait_shows({2, 2}, chip_colour(0, 0)));

    // The view reaches the new right edge: column 19, the last white column 29.
    hold("Right", 900);
    EXPECT_TRUE(app->wait_for_screen(
        [&](const QImage& s) {
            return shows(s, {10, 0}, white) && !shows(s, {2, 2}, chip_colour(0, 0));
        },
        5000, &shot));
    hold("Left", 900);
    ASSERT_TRUE(wait_shows({2, 2}, chip_colour(0, 0)));

    // Undo both: the canvas, then the stroke; redo both.
    chord("z");
    chord("z");
    EXPECT_TRUE(wait_shows({2, 2}, white));
    chord("y");
    chord("y");
    EXPECT_TRUE(wait_shows({2, 2}, chip_colour(0, 0)));

    const QString out = work.filePath("town.bmp");
    ASSERT_TRUE(app->choose_file(edit_save_button, "編集ファイルの保存", out));
    std::string bytes;
    ASSERT_TRUE(wait_until(
        [&] {
            bytes = read_file(out);
            return bytes.size() == 54u + 960u * 3 * 640;
        },
        5000))
        << bytes.size();
    EXPECT_EQ(le32(bytes, 18), 960u);
    EXPECT_EQ(le32(bytes, 22), 640u);
    // Rows bottom first, blue green red: sheet pixel (x, y).
    const auto at = [&](int px, int py) { return bmp_pixel(bytes, 960, 640, px, py); };
    EXPECT_EQ(at(2 * chip + 5, 2 * chip + 5), chip_colour(0, 0));
    EXPECT_EQ(at(959, 639), white);
    EXPECT_EQ(at(0, 0), white);
}

TEST_F(SheetSize, AfterTheSizeDialogTheHoverFrameIsWhereThePointerIsWithoutAMove)
{
    start("");
    // The outer outline of the frame over view chip c, on a white sheet.
    const auto framed = [&](const QImage& shot, QPoint c) {
        return app->pixel(shot, 8 + 32 * c.x() + 5, 8 + 32 * c.y()) == black &&
               app->pixel(shot, 8 + 32 * c.x(), 8 + 32 * c.y() + 5) == black;
    };
    const QPoint first{2, 2};
    struct Case {
        const char* what;
        QPoint to;       // client point the pointer goes to while the dialog is up
        bool over_chip;  // that point is over view chip (1, 9)
    };
    const Case cases[] = {
        {"to another chip, beside the dialog", edit_chip_centre({1, 9}), true},
        {"out of the window", {-60, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = edit_chip_centre(first);
        ASSERT_TRUE(app->move(at.x(), at.y()));
        ASSERT_TRUE(app->wait_for_screen([&](const QImage& s) { return framed(s, first); }));
        chord("n");
        const auto dialog = x.wait_for_window("新規作成");
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(x.focus(*dialog));
        ASSERT_TRUE(app->move(c.to.x(), c.to.y()));
        sleep_ms(hold_ms);
        ASSERT_TRUE(x.key("Return"));
        ASSERT_TRUE(x.wait_window_gone(*dialog));
        // No move after the dialog: the frame is where the pointer went, or gone.
        QImage shot;
        EXPECT_TRUE(app->wait_for_screen(
            [&](const QImage& s) {
                return !framed(s, first) && framed(s, {1, 9}) == c.over_chip;
            },
            5000, &shot));
        sleep_ms(4 * hold_ms);
        shot = app->grab();
        EXPECT_FALSE(framed(shot, first));
        EXPECT_EQ(framed(shot, {1, 9}), c.over_chip);
        ASSERT_TRUE(x.focus(app->window()));
    }
}
