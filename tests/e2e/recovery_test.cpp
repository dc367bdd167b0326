// Work that was never saved survives the program being killed: the next start
// offers it back, pixel for pixel, and until it is saved the exit question and
// the close box keep it. A second program in the same folder asks first.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>

#include "e2e_paths.h"
#include "harness.h"

using namespace e2e;

namespace {

QStringList copies(const XServer& x)
{
    return QDir(x.scratch_dir() + "/state/quillox").entryList(QDir::Files | QDir::Hidden);
}

// The edit view as shown, with the pointer in the window but off the view, so
// that no hover frame is drawn on it.
QImage edit_view(const Quillox& app)
{
    app.move(380, 390);
    sleep_ms(hold_ms);
    return app.grab().copy(8, 8, 352, 352);
}

// A program started in work with a chip-sheet material m.bmp and no edit
// file, focused, with the chip of material (2, 1) painted at edit chip (1, 1).
::testing::AssertionResult start_and_paint(XServer& x, const QTemporaryDir& work, std::unique_ptr<Quillox>& app)
{
    write_file(work.filePath("m.bmp"), chip_sheet_bmp(512, 512));
    write_file(work.filePath("QLX.INI"), settings_text({work.filePath("m.bmp")}));
    app = std::make_unique<Quillox>(x, work.path());
    if (!app->wait_ready())
        return ::testing::AssertionFailure() << "not ready: " << app->log().toStdString();
    if (!x.focus(app->window()))
        return ::testing::AssertionFailure() << "no focus";
    if (!app->drag_material({2, 1}, {2, 1}) || !app->paint_at({1, 1}, chip_colour(2, 1)))
        return ::testing::AssertionFailure() << "the first chip was not painted";
    return ::testing::AssertionSuccess();
}

// Presses the window's close box and answers the question it asks with
// Return (no, while the work is unsaved).
::testing::AssertionResult close_box_answered_with_return(XServer& x, const Quillox& app)
{
    if (!x.run(QUILLOX_WMCTRL, {"-i", "-c", QString::number(app.window())}))
        return ::testing::AssertionFailure() << "wmctrl failed";
    const auto question = x.wait_for_window("確認");
    if (!question)
        return ::testing::AssertionFailure() << "the close box did not ask";
    if (!x.focus(*question) || !x.key("Return") || !x.wait_window_gone(*question))
        return ::testing::AssertionFailure() << "the question was not answered";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Recovery, AKilledProgramsWorkIsRestoredPixelForPixelAndGuardedUntilSaved)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    std::unique_ptr<Quillox> app;
    ASSERT_TRUE(start_and_paint(x, work, app));
    ASSERT_TRUE(app->drag_material({2, 1}, {4, 2}));
    ASSERT_TRUE(app->paint_at({1, 1}, chip_colour(2, 1)));
    ASSERT_TRUE(app->drag_material({7, 5}, {7, 5}));
    ASSERT_TRUE(app->paint_at({6, 8}, chip_colour(7, 5)));
    ASSERT_TRUE(app->paint_at({9, 2}, chip_colour(7, 5)));
    // Current within about a second of the last step.
    sleep_ms(1200);
    EXPECT_EQ(copies(x).size(), 1) << copies(x).join(' ').toStdString();
    const QImage painted = edit_view(*app);

    ASSERT_EQ(::kill(static_cast<pid_t>(app->pid()), SIGKILL), 0);
    ASSERT_TRUE(app->wait_exit());

    app = std::make_unique<Quillox>(x, work.path());
    const auto question = x.wait_for_window("復元");
    ASSERT_TRUE(question) << "no restore question\n" << app->log().toStdString();
    ASSERT_TRUE(x.focus(*question));
    ASSERT_TRUE(x.key("Return")) << "yes is the default";
    ASSERT_TRUE(x.wait_window_gone(*question));
    ASSERT_TRUE(app->wait_ready()) << app->log().toStdString();
    ASSERT_TRUE(x.focus(app->window()));
    const QImage restored = edit_view(*app);
    int wrong = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int px = 0; px < painted.width(); ++px)
            if (rgb(restored, px, y) != rgb(painted, px, y) && wrong++ < 5)
                ADD_FAILURE() << "edit view pixel " << px << ", " << y << " is " << std::hex << rgb(restored, px, y)
                              << ", was " << rgb(painted, px, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(rgb(restored, 32 + 16, 32 + 16), chip_colour(2, 1)) << "the painted chips are back";
    sleep_ms(1200);
    EXPECT_EQ(copies(x).size(), 1) << "this run's copy replaces the old one: " << copies(x).join(' ').toStdString();

    // Restored means unsaved: a habitual Return at 終了 keeps the program, and
    // so does one at the close box's question.
    ASSERT_TRUE(app->click(exit_button.x(), exit_button.y()));
    auto exit_question = x.wait_for_window("確認");
    ASSERT_TRUE(exit_question) << "no exit question";
    ASSERT_TRUE(x.focus(*exit_question));
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(x.wait_window_gone(*exit_question));
    sleep_ms(500);
    EXPECT_TRUE(app->running()) << "Return ended the program with unsaved work";

    ASSERT_TRUE(close_box_answered_with_return(x, *app));
    sleep_ms(500);
    EXPECT_TRUE(app->running()) << "the close box ended the program with unsaved work";

    ASSERT_TRUE(x.run(QUILLOX_WMCTRL, {"-i", "-c", QString::number(app->window())}));
    const auto close_question = x.wait_for_window("確認");
    ASSERT_TRUE(close_question);
    ASSERT_TRUE(x.focus(*close_question));
    ASSERT_TRUE(x.key("y"));
    const auto code = app->wait_exit();
    ASSERT_TRUE(code) << "still running after yes";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(copies(x).isEmpty()) << "a normal end leaves no copy: " << copies(x).join(' ').toStdString();
}

// The second window opens where the window manager puts a new one: on a
// screen with room beside the first, not over it.
TEST(Recovery, ASecondProgramInTheFolderAsksAndOpensWhereTheWindowManagerPutsIt)
{
    XServer x({.screen = {2560, 1440}, .window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    QTemporaryDir work;
    Quillox first(x, work.path());
    ASSERT_TRUE(first.wait_ready()) << first.log().toStdString();

    {
        Quillox second(x, work.path());
        const auto question = x.wait_for_window("確認");
        ASSERT_TRUE(question) << "no question for a second program\n" << second.log().toStdString();
        ASSERT_TRUE(x.focus(*question));
        ASSERT_TRUE(x.key("Return")) << "no is the default";
        const auto code = second.wait_exit();
        ASSERT_TRUE(code) << "the second program went on";
        EXPECT_EQ(*code, 0);
    }
    EXPECT_EQ(x.windows_titled(main_title).size(), 1u);

    Quillox third(x, work.path());
    const auto question = x.wait_for_window("確認");
    ASSERT_TRUE(question);
    ASSERT_TRUE(x.focus(*question));
    ASSERT_TRUE(x.key("y"));
    ASSERT_TRUE(wait_until([&] { return x.windows_titled(main_title).size() == 2; }, 10000));
    sleep_ms(500);
    const auto a = x.window_rect(first.window());
    std::optional<QRect> b;
    for (const unsigned long id : x.windows_titled(main_title))
        if (id != first.window())
            b = x.window_rect(id);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->intersects(*b)) << "first at " << a->x() << "," << a->y() << ", second at " << b->x() << ","
                                    << b->y();
    EXPECT_TRUE(first.running());
}

// A load over unsaved work asks first (no keeps the sheet), and the close box
// still asks after it. A killed program's copy survives Esc on the restore
// question: the next start asks again.
TEST(Recovery, ALoadOverUnsavedWorkAsksAndEscKeepsTheCopyForTheNextStart)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    write_file(work.filePath("other.bmp"), chip_sheet_bmp(64, 64));
    std::unique_ptr<Quillox> app;
    ASSERT_TRUE(start_and_paint(x, work, app));

    ASSERT_TRUE(app->choose_file(edit_load_button, "編集ファイルの読込", work.filePath("other.bmp")));
    auto load_question = x.wait_for_window("確認");
    ASSERT_TRUE(load_question) << "the load did not ask";
    ASSERT_TRUE(x.focus(*load_question));
    ASSERT_TRUE(x.key("Return")) << "no is the default";
    ASSERT_TRUE(x.wait_window_gone(*load_question));
    ASSERT_TRUE(x.focus(app->window()));
    EXPECT_EQ(rgb(edit_view(*app), 32 + 16, 32 + 16), chip_colour(2, 1)) << "the painted sheet stays";

    ASSERT_TRUE(close_box_answered_with_return(x, *app));
    sleep_ms(1200);
    ASSERT_TRUE(app->running());
    EXPECT_EQ(copies(x).size(), 1) << copies(x).join(' ').toStdString();

    ASSERT_EQ(::kill(static_cast<pid_t>(app->pid()), SIGKILL), 0);
    ASSERT_TRUE(app->wait_exit());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        app = std::make_unique<Quillox>(x, work.path());
        const auto question = x.wait_for_window("復元");
        ASSERT_TRUE(question) << "no restore question\n" << app->log().toStdString();
        ASSERT_TRUE(x.focus(*question));
        ASSERT_TRUE(x.key("Escape"));
        ASSERT_TRUE(x.wait_window_gone(*question));
        ASSERT_TRUE(app->wait_ready()) << app->log().toStdString();
        EXPECT_EQ(copies(x).size(), 1) << "Esc keeps the copy: " << copies(x).join(' ').toStdString();
        ASSERT_TRUE(x.run(QUILLOX_WMCTRL, {"-i", "-c", QString::number(app->window())}));
        const auto code = app->wait_exit();
        ASSERT_TRUE(code) << "nothing unsaved: the close box ends it";
    }
}
