// The program at home on a desktop: the title names the sheet and marks
// unsaved work, the texts follow the user's language, and a second window
// opens where the window manager puts new windows.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "harness.h"

using namespace e2e;

namespace {

bool title_becomes(const XServer& x, unsigned long window, const QString& title)
{
    return wait_until([&] { return x.title(window) == title; }, 10000);
}

}  // namespace

TEST(Desktop, TheTitleMarksUnsavedWorkUntilSavedOrUndone)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString edit = write_chip_folder(work.path(), "town.bmp");
    Quillox app(x, work.path());
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    ASSERT_TRUE(x.focus(app.window()));
    const QString clean = QStringLiteral("town.bmp \u2013 Quillox Ver1.01");
    const QString marked = QStringLiteral("*") + clean;
    EXPECT_TRUE(title_becomes(x, app.window(), clean)) << x.title(app.window()).toStdString();

    ASSERT_TRUE(app.paint_at({3, 2}, chip_colour(0, 0)));
    x.move_pointer({0, 0});
    EXPECT_TRUE(title_becomes(x, app.window(), marked)) << x.title(app.window()).toStdString();

    const std::string before = read_file(edit);
    ASSERT_TRUE(x.ctrl_chord("s"));
    EXPECT_TRUE(title_becomes(x, app.window(), clean)) << "after Ctrl+S: " << x.title(app.window()).toStdString();
    EXPECT_NE(read_file(edit), before);

    ASSERT_TRUE(app.paint_at({5, 5}, chip_colour(0, 0)));
    x.move_pointer({0, 0});
    EXPECT_TRUE(title_becomes(x, app.window(), marked));
    ASSERT_TRUE(x.ctrl_chord("z"));
    EXPECT_TRUE(title_becomes(x, app.window(), clean))
        << "undone to the step saved: " << x.title(app.window()).toStdString();
    int code = -1;
    ASSERT_TRUE(app.exit_answering_yes(&code));
}

// English for a user whose first language is English; the program's own
// Japanese under the C locale and for a language it has no translation for.
TEST(Desktop, EnglishForAnEnglishUserJapaneseOtherwise)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    struct Case {
        QStringList environment;
        QString title;
        QString question;
    };
    const Case cases[] = {
        {{"LANGUAGE=en", "LANG=en_US.UTF-8", "LC_ALL="},
         QStringLiteral("Untitled \u2013 Quillox Ver1.01"),
         QStringLiteral("Confirm")},
        {{"LANG=C.UTF-8"}, QStringLiteral("無題 \u2013 Quillox Ver1.01"), QStringLiteral("確認")},
        {{"LANGUAGE=fr", "LANG=fr_FR.UTF-8", "LC_ALL="},
         QStringLiteral("無題 \u2013 Quillox Ver1.01"),
         QStringLiteral("確認")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.join(' ').toStdString());
        QTemporaryDir work;
        Quillox app(x, work.path(), c.environment);
        ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
        EXPECT_TRUE(title_becomes(x, app.window(), c.title)) << x.title(app.window()).toStdString();
        ASSERT_TRUE(x.focus(app.window()));
        ASSERT_TRUE(app.click(exit_button.x(), exit_button.y()));
        const std::optional<unsigned long> question = x.wait_for_window(c.question, 10000);
        ASSERT_TRUE(question) << "no question titled " << c.question.toStdString();
        ASSERT_TRUE(x.focus(*question));
        ASSERT_TRUE(x.key("Return"));
        const std::optional<int> code = app.wait_exit();
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0);
    }
}

// Started in another folder while one is open, the second window is not
// put over the first: the window manager places it, here beside it.
TEST(Desktop, ASecondWindowOpensWhereTheWindowManagerPutsIt)
{
    XServer x({.screen = {2560, 1440}, .window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    QTemporaryDir first_folder, second_folder;
    Quillox first(x, first_folder.path());
    ASSERT_TRUE(first.wait_ready()) << first.log().toStdString();
    const std::optional<QRect> a = x.window_rect(first.window());
    ASSERT_TRUE(a);
    EXPECT_LE(std::abs(a->center().x() - 1280), 20) << "the first one centred";

    Quillox second(x, second_folder.path());
    ASSERT_TRUE(wait_until([&] { return x.windows_titled(main_title).size() == 2; }, 10000))
        << second.log().toStdString();
    sleep_ms(500);
    std::optional<QRect> b;
    for (const unsigned long id : x.windows_titled(main_title))
        if (id != first.window())
            b = x.window_rect(id);
    ASSERT_TRUE(b);
    EXPECT_FALSE(a->intersects(*b)) << "first at " << a->x() << "," << a->y() << ", second at " << b->x() << ","
                                    << b->y();
}
