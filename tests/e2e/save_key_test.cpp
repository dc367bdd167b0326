// Ctrl+S on the real keyboard of the X server writes a named edit sheet at
// once: the file's bytes change to the painted sheet, and no dialog opens.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness.h"

using namespace e2e;

TEST(SaveKey, CtrlSWritesTheNamedEditFileAtOnceWithoutADialog)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString edit = write_chip_folder(work.path());
    const std::string original = read_file(edit);
    Quillox app(x, work.path());
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    ASSERT_TRUE(x.focus(app.window()));

    // The material's top-left chip, stamped at edit chip (3, 2).
    ASSERT_TRUE(app.paint_at({3, 2}, chip_colour(0, 0)));
    x.move_pointer({0, 0});
    ASSERT_EQ(read_file(edit), original) << "saved before Ctrl+S";

    ASSERT_TRUE(x.ctrl_chord("s"));

    ASSERT_TRUE(wait_until([&] { return read_file(edit) != original; }, 10000)) << "not saved";
    const std::string saved = read_file(edit);
    ASSERT_EQ(saved.size(), original.size());
    EXPECT_EQ(saved.substr(0, 34), original.substr(0, 34)) << "the same size and layout: 24 bits, no compression";
    int wrong = 0;
    for (int y = 0; y < 512; ++y) {
        for (int px = 0; px < 512; ++px) {
            const bool stamped = px >= 3 * chip && px < 4 * chip && y >= 2 * chip && y < 3 * chip;
            const std::uint32_t expected = stamped ? chip_colour(0, 0) : white;
            if (bmp_pixel(saved, 512, 512, px, y) != expected && wrong++ < 5)
                ADD_FAILURE() << "saved pixel " << px << ", " << y << " is " << std::hex
                              << bmp_pixel(saved, 512, 512, px, y);
        }
    }
    EXPECT_EQ(wrong, 0) << "saved pixels that differ";

    // No dialog came up, none is left, and the main window keeps the keyboard.
    sleep_ms(300);
    EXPECT_TRUE(x.windows_titled("編集ファイルの保存").empty());
    EXPECT_EQ(x.focused_window(), app.window());

    // Saved: the exit question does not speak of unsaved work, and yes is its default.
    int code = -1;
    ASSERT_TRUE(app.exit_answering_yes(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(edit), saved);
}
