// Closing the main window from outside the program ends it at once, with no
// question, and writes the settings file as the exit button does.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include "e2e_paths.h"
#include "harness.h"

using namespace e2e;

TEST(WindowClose, EndsWithoutAskingAndWritesTheSettings)
{
    struct Case {
        const char* name;
        bool window_manager;                  // close box of openbox, asked for by wmctrl
        std::optional<std::string> settings;  // QLX.INI before the start
    };
    // One field per line: the program reads this layout but writes its own.
    const Case cases[] = {
        {"window manager's close", true, std::string("END\r\n\"\"\r\n")},
        {"WM_DELETE_WINDOW, no window manager", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XServer x({.window_manager = c.window_manager});
        ASSERT_TRUE(x.ok()) << x.error().toStdString();
        QTemporaryDir work;
        if (c.settings)
            write_file(work.filePath("QLX.INI"), *c.settings);
        Quillox app(x, work.path());
        ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();

        if (c.window_manager)
            ASSERT_TRUE(x.run(QUILLOX_WMCTRL, {"-i", "-c", QString::number(app.window())}));
        else
            x.send_delete_window(app.window());
        const auto code = app.wait_exit(10000);
        ASSERT_TRUE(code) << "still running after the close";
        EXPECT_EQ(*code, 0) << app.log().toStdString();
        EXPECT_TRUE(x.windows_titled("確認").empty());

        const QStringList left = QDir(work.path()).entryList(QDir::Files);
        EXPECT_EQ(left, QStringList{"QLX.INI"});
        EXPECT_EQ(read_file(work.filePath("QLX.INI")), "END,\"\"\r\n");
    }
}
