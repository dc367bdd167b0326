// A large edit sheet, scrolled by the real keyboard of the X server (the
// arrows pass by pass, Esc asks whether to quit) and by its scroll bar.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "harness.h"

using namespace e2e;

namespace {

class BigSheet : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << x.error().toStdString();
        x.move_pointer({0, 0});
        // A 1024 x 1024 edit sheet (32 x 32 chips) scrolls by up to 21 chips.
        // The settings file lists its fields one per line, which the program
        // reads but never writes.
        write_file(work.filePath("big.bmp"), chip_sheet_bmp(1024, 1024));
        write_file(work.filePath("QLX.INI"), "END\r\n\"" + work.filePath("big.bmp").toStdString() + "\"\r\n");
        app = std::make_unique<Quillox>(x, work.path());
        ASSERT_TRUE(app->wait_ready()) << app->log().toStdString();
        ASSERT_TRUE(x.focus(app->window()));
    }

    // The edit view once it stands still (it is redrawn in every pass).
    QImage settled() const
    {
        QImage last = app->grab();
        app->wait_for_screen(
            [&](const QImage& shot) {
                sleep_ms(60);
                const bool same = shot.copy(0, 0, 800, 400) == last.copy(0, 0, 800, 400);
                last = shot;
                return same;
            },
            5000);
        return last;
    }

    // The edit view's horizontal scroll position, from the chip it shows first.
    int edit_scroll_x(const QImage& shot) const
    {
        const QPoint c = edit_chip_centre({0, 0});
        const auto chip_shown = chip_at_colour(app->pixel(shot, c.x(), c.y()));
        return chip_shown && chip_shown->y() == 0 ? chip_shown->x() : -1;
    }

    // Number cell i of the edit column ruler or of the edit row ruler.
    QImage column_cell(const QImage& shot, int i) const { return shot.copy(9 + 32 * i, 376, 13, 17); }
    QImage row_cell(const QImage& shot, int i) const { return shot.copy(378, 9 + 32 * i, 17, 13); }

    // The view shows columns scroll to scroll + 10 and the column ruler
    // agrees with each earlier picture wherever the two show the same number.
    // Returns how many ruler cells could be compared so.
    int expect_scrolled(const QImage& shot, int scroll, const std::vector<std::pair<QImage, int>>& before)
    {
        for (int i = 0; i <= 10; ++i) {
            const QPoint c = edit_chip_centre({i, 3});
            EXPECT_EQ(app->pixel(shot, c.x(), c.y()), chip_colour(scroll + i, 3)) << "view column " << i;
        }
        int compared = 0;
        for (const auto& [earlier, earlier_scroll] : before) {
            for (int i = 0; i <= 10; ++i) {
                const int j = scroll + i - earlier_scroll;  // the same number in the earlier picture
                if (j >= 0 && j <= 10) {
                    EXPECT_EQ(column_cell(shot, i), column_cell(earlier, j))
                        << "ruler cell " << i << " should read " << scroll + i;
                    ++compared;
                } else {
                    EXPECT_NE(column_cell(shot, i), column_cell(earlier, i)) << "ruler cell " << i;
                }
            }
            for (int i = 0; i <= 10; ++i)
                EXPECT_EQ(row_cell(shot, i), row_cell(earlier, i)) << "row ruler cell " << i;
        }
        return compared;
    }

    // Holds Esc until the question shows; returns the question's window.
    std::optional<unsigned long> press_escape_for_question() const
    {
        if (!x.key_down("Escape"))
            return std::nullopt;
        return x.wait_for_window("確認", 5000);
    }

    XServer x{{.window_manager = true}};
    QTemporaryDir work;
    std::unique_ptr<Quillox> app;
};

}  // namespace

TEST_F(BigSheet, HeldArrowsScrollTheEditViewAndItsRuler)
{
    const QImage start = settled();
    ASSERT_EQ(edit_scroll_x(start), 0);

    ASSERT_TRUE(x.key_down("Right"));
    sleep_ms(500);
    ASSERT_TRUE(x.key_up("Right"));
    const QImage right = settled();
    const int after_right = edit_scroll_x(right);
    // About one chip per pass of some 30 ms; the sheet stops it at 21.
    EXPECT_GE(after_right, 4);
    EXPECT_LE(after_right, 21);
    int compared = expect_scrolled(right, after_right, {{start, 0}});

    ASSERT_TRUE(x.key_down("Left"));
    sleep_ms(4 * hold_ms / 3);
    ASSERT_TRUE(x.key_up("Left"));
    const QImage left = settled();
    const int after_left = edit_scroll_x(left);
    EXPECT_GE(after_left, 0);
    EXPECT_LT(after_left, after_right);
    compared += expect_scrolled(left, after_left, {{start, 0}, {right, after_right}});
    EXPECT_GT(compared, 0) << "scrolled to " << after_right << ", then back to " << after_left;
}

TEST_F(BigSheet, EscapeAsksAndNoKeepsTheProgramRunning)
{
    // A press of Esc asks; n answers no.
    auto question = press_escape_for_question();
    ASSERT_TRUE(question) << "no question for Esc";
    ASSERT_TRUE(x.key_up("Escape"));
    ASSERT_TRUE(x.focus(*question));
    ASSERT_TRUE(x.key("n"));
    ASSERT_TRUE(x.wait_window_gone(*question));
    sleep_ms(300);
    EXPECT_TRUE(x.windows_titled("確認").empty()) << "asked again after no";
    ASSERT_TRUE(app->running());
    // The question rewrote the settings file, whatever the answer.
    EXPECT_EQ(read_file(work.filePath("QLX.INI")), "END,\"" + work.filePath("big.bmp").toStdString() + "\"\r\n");

    // The loop goes on: the hover frame follows the pointer.
    const QPoint c = edit_chip_centre({5, 5});
    ASSERT_TRUE(app->move(c.x(), c.y()));
    EXPECT_TRUE(app->wait_for_screen([&](const QImage& shot) {
        return app->pixel(shot, 8 + 5 * 32, 8 + 5 * 32) == inverted(chip_colour(5, 5));
    })) << "no hover frame after the question";

    // Esc held while no is clicked: the next poll finds it down and asks again.
    question = press_escape_for_question();
    ASSERT_TRUE(question) << "no question for Esc";
    // Held past the start of the keyboard's auto-repeat, Esc leaves it open.
    sleep_ms(1500);
    EXPECT_EQ(x.windows_titled("確認"), std::vector<unsigned long>{*question}) << "held Esc answered the question";
    const auto box = x.window_rect(*question);
    ASSERT_TRUE(box);
    const auto no = rightmost_button(x.grab(*box));
    ASSERT_TRUE(no) << "no button found in the question";
    ASSERT_TRUE(x.move_pointer(box->topLeft() + *no));
    ASSERT_TRUE(x.button(true));
    ASSERT_TRUE(x.button(false));
    ASSERT_TRUE(x.wait_window_gone(*question)) << "the click did not answer";
    const auto again = x.wait_for_window("確認", 5000);
    EXPECT_TRUE(again) << "Esc still down, but no second question";
    ASSERT_TRUE(x.key_up("Escape"));
    if (again) {
        ASSERT_TRUE(x.focus(*again));
        ASSERT_TRUE(x.key("n"));
        ASSERT_TRUE(x.wait_window_gone(*again));
    }
    sleep_ms(300);
    EXPECT_TRUE(x.windows_titled("確認").empty()) << "asked again with Esc up";
    EXPECT_TRUE(app->running());
}

TEST_F(BigSheet, TroughClicksMoveTheEditViewByFourteenChipsUpToTheEnd)
{
    ASSERT_EQ(edit_scroll_x(settled()), 0);
    // In the trough of the horizontal scroll bar, right of the thumb and
    // clear of the arrow.
    for (const int expected : {14, 21}) {
        ASSERT_TRUE(app->click(320, 368));
        x.move_pointer({0, 0});
        EXPECT_TRUE(app->wait_for_screen([&](const QImage& shot) { return edit_scroll_x(shot) == expected; }))
            << "expected the view at column " << expected;
        sleep_ms(hold_ms);
        EXPECT_EQ(edit_scroll_x(settled()), expected);
    }
}
