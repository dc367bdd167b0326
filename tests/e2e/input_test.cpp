// Input as the user gives it, in the real X server: an Esc meant for a dialog
// stays with the dialog, quick presses and taps are never lost, a press lands
// where the button went down, and the hover frame leaves with the pointer.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "harness.h"

using namespace e2e;

namespace {

class Input : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << x.error().toStdString();
        x.move_pointer({0, 0});
        // A chip sheet as the material, a blank white edit sheet.
        write_file(work.filePath("chips.bmp"), chip_sheet_bmp(512, 512));
        write_file(work.filePath("QLX.INI"), settings_text({work.filePath("chips.bmp")}));
        app = std::make_unique<Quillox>(x, work.path());
        ASSERT_TRUE(app->wait_ready()) << app->log().toStdString();
        ASSERT_TRUE(x.focus(app->window()));
    }

    // A press of a key as long as a user's: neither an instant nor held.
    bool press(const QString& key, int ms = 100) const
    {
        const bool down = x.key_down(key);
        sleep_ms(ms);
        return x.key_up(key) && down;
    }

    // The client pixel shows the inverse of the pixel 16 right and below:
    // the outer corner of a frame over a solid chip.
    bool framed_at(const QImage& shot, QPoint corner) const
    {
        return app->pixel(shot, corner.x(), corner.y()) == inverted(app->pixel(shot, corner.x() + 16, corner.y() + 16));
    }

    // Moves over edit view chip and waits until the hover frame shows there.
    bool hover_edit_chip(QPoint chip_at) const
    {
        const QPoint c = edit_chip_centre(chip_at);
        return app->move(c.x(), c.y()) && app->wait_for_screen([&](const QImage& shot) {
            return framed_at(shot, edit_view_origin + chip_at * 32);
        });
    }

    bool no_question_within(int ms) const
    {
        return !wait_until([&] { return !x.windows_titled("確認").empty(); }, ms);
    }

    XServer x{{.window_manager = true}};
    QTemporaryDir work;
    std::unique_ptr<Quillox> app;
};

}  // namespace

TEST_F(Input, EscapeThatCancelsAFileDialogDoesNotAskToQuit)
{
    const struct {
        const char* title;
        QPoint button;
        int press_ms;  // how long Esc is held
    } dialogs[] = {
        {"素材の読込", material_load_button, 30},
        {"編集ファイルの読込", edit_load_button, 100},
        {"編集ファイルの保存", edit_save_button, hold_ms},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.title);
        ASSERT_TRUE(app->click(dialog.button.x(), dialog.button.y()));
        const auto window = x.wait_for_window(dialog.title);
        ASSERT_TRUE(window) << "no dialog";
        ASSERT_TRUE(x.focus(*window));
        ASSERT_TRUE(press("Escape", dialog.press_ms));
        ASSERT_TRUE(x.wait_window_gone(*window)) << "Esc did not cancel the dialog";
        EXPECT_TRUE(no_question_within(1000)) << "the Esc that cancelled the dialog asked to quit";
        for (const unsigned long question : x.windows_titled("確認")) {
            ASSERT_TRUE(x.focus(question));
            ASSERT_TRUE(x.key("n"));
            ASSERT_TRUE(x.wait_window_gone(question));
        }
        ASSERT_TRUE(app->running());
        ASSERT_TRUE(x.focus(app->window()));
    }
    // Esc pressed in the main window still asks.
    ASSERT_TRUE(press("Escape", hold_ms));
    EXPECT_TRUE(x.wait_for_window("確認", 5000)) << "Esc in the main window did not ask";
}

TEST_F(Input, AFreshEscapeInTheQuestionAnswersNo)
{
    ASSERT_TRUE(x.key_down("Escape"));
    const auto question = x.wait_for_window("確認", 5000);
    ASSERT_TRUE(x.key_up("Escape"));
    ASSERT_TRUE(question) << "no question for Esc";
    ASSERT_TRUE(x.focus(*question));
    ASSERT_TRUE(press("Escape"));
    EXPECT_TRUE(x.wait_window_gone(*question, 3000)) << "Esc did not answer the question";
    EXPECT_TRUE(no_question_within(1000)) << "asked again";
    EXPECT_TRUE(app->running()) << "Esc answered yes";
}

TEST_F(Input, APressAfterAQuickMoveStampsNothingWhereThePointerWas)
{
    // Over the edit view, then into the material view and down at once.
    for (const QPoint chip_at : {QPoint(2, 2), QPoint(4, 3), QPoint(6, 4)}) {
        SCOPED_TRACE(chip_at.x());
        ASSERT_TRUE(hover_edit_chip(chip_at));
        const QPoint target = app->root(material_chip_centre({5, 5}).x(), material_chip_centre({5, 5}).y());
        ASSERT_TRUE(
            x.xdotool({"mousemove", QString::number(target.x()), QString::number(target.y()), "mousedown", "1"}));
        sleep_ms(hold_ms);
        ASSERT_TRUE(x.button(false));
        sleep_ms(hold_ms);
        const QImage shot = app->grab();
        const QPoint c = edit_chip_centre(chip_at);
        EXPECT_EQ(app->pixel(shot, c.x(), c.y()), white) << "stamped at the edit chip the pointer had left";
    }
}

TEST_F(Input, TapsSelectPasteAndScroll)
{
    // A tap in the material view selects the chip under it.
    const QPoint m = material_chip_centre({3, 4});
    ASSERT_TRUE(app->move(m.x(), m.y()));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.xdotool({"click", "1"}));
    EXPECT_TRUE(app->wait_for_screen(
        [&](const QImage& shot) { return framed_at(shot, material_view_origin + QPoint(3, 4) * 32); }, 3000))
        << "the tap selected nothing";

    // A tap over the edit view pastes the selection there.
    ASSERT_TRUE(hover_edit_chip({1, 1}));
    ASSERT_TRUE(x.xdotool({"click", "1"}));
    const QPoint e = edit_chip_centre({1, 1});
    EXPECT_TRUE(app->wait_for_screen(
        [&](const QImage& shot) { return app->pixel(shot, e.x(), e.y()) == chip_colour(3, 4); }, 3000))
        << "the tap pasted nothing";

    // Each tap of D moves the material view one chip right.
    x.move_pointer({0, 0});
    for (int taps = 1; taps <= 3; ++taps) {
        ASSERT_TRUE(x.xdotool({"key", "--delay", "0", "d"}));
        const QPoint c = material_chip_centre({0, 6});
        EXPECT_TRUE(app->wait_for_screen(
            [&](const QImage& shot) { return app->pixel(shot, c.x(), c.y()) == chip_colour(taps, 6); }, 3000))
            << "after tap " << taps;
        sleep_ms(hold_ms);
    }
}

TEST_F(Input, TheHoverFrameLeavesWithThePointer)
{
    // From the edit view's left column straight out of the window.
    ASSERT_TRUE(hover_edit_chip({0, 4}));
    ASSERT_TRUE(x.move_pointer(app->root(-60, 8 + 4 * 32 + 16)));
    const QPoint corner = edit_view_origin + QPoint(0, 4) * 32;
    EXPECT_TRUE(app->wait_for_screen(
        [&](const QImage& shot) { return app->pixel(shot, corner.x(), corner.y()) == white; }, 3000))
        << "the hover frame stayed behind";
}

TEST_F(Input, AFastStrokeLeavesNoGap)
{
    // Along row 2, down to row 3 and back along it at 4000 pixels a second,
    // in moves 8 ms apart (a mouse that reports 125 times a second): 32
    // pixels a move, some four chips a pass.
    ASSERT_TRUE(hover_edit_chip({0, 2}));
    const QPoint corners[] = {edit_chip_centre({0, 2}), edit_chip_centre({10, 2}), edit_chip_centre({10, 3}),
                              edit_chip_centre({0, 3})};
    ASSERT_TRUE(x.fake_button(true));
    for (std::size_t i = 1; i < std::size(corners); ++i) {
        const QPoint from = corners[i - 1];
        const QPoint to = corners[i];
        const int steps = std::max(1, (std::abs(to.x() - from.x()) + std::abs(to.y() - from.y())) / 32);
        for (int step = 1; step <= steps; ++step) {
            sleep_ms(8);
            const QPoint at = from + (to - from) * step / steps;
            ASSERT_TRUE(x.fake_motion(app->root(at.x(), at.y())));
        }
    }
    sleep_ms(8);
    ASSERT_TRUE(x.fake_button(false));

    const auto painted = [&](const QImage& shot, int col, int row) {
        const QPoint c = edit_chip_centre({col, row});
        return app->pixel(shot, c.x(), c.y()) == chip_colour(0, 0);
    };
    QImage shot;
    const bool both_rows = app->wait_for_screen(
        [&](const QImage& s) {
            for (int col = 0; col < 11; ++col)
                if (!painted(s, col, 2) || !painted(s, col, 3))
                    return false;
            return true;
        },
        3000, &shot);
    for (int row = 1; row <= 4; ++row)
        for (int col = 0; col < 11; ++col)
            EXPECT_EQ(painted(shot, col, row), row == 2 || row == 3) << "chip " << col << ", " << row;
    EXPECT_TRUE(both_rows);
}

TEST_F(Input, AClickRightAfterAJumpStampsThere)
{
    ASSERT_TRUE(hover_edit_chip({5, 5}));
    // Moved and clicked at once, as a quick hand does.
    const QPoint chips[] = {{1, 1}, {9, 2}, {4, 8}, {10, 10}, {0, 6}};
    for (const QPoint chip_at : chips) {
        SCOPED_TRACE(testing::Message() << "chip " << chip_at.x() << ", " << chip_at.y());
        const QPoint c = edit_chip_centre(chip_at);
        ASSERT_TRUE(x.fake_motion(app->root(c.x(), c.y())));
        ASSERT_TRUE(x.fake_button(true));
        ASSERT_TRUE(x.fake_button(false));
        EXPECT_TRUE(app->wait_for_screen(
            [&](const QImage& shot) { return app->pixel(shot, c.x(), c.y()) == chip_colour(0, 0); }, 3000))
            << "the click stamped nothing there";
        sleep_ms(40);
    }
    const QImage shot = app->grab();
    const QPoint was = edit_chip_centre({5, 5});
    EXPECT_EQ(app->pixel(shot, was.x(), was.y()), white) << "stamped where the pointer was before the first jump";
}
