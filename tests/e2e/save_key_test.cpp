// Ctrl+S on the real keyboard of the X server writes a named edit sheet at
// once: the file's bytes change to the painted sheet, and no dialog opens.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness.h"

using namespace e2e;

namespace {

// The 24-bit pixel at (x, y) of a bottom-up bitmap file with rows of width pixels.
std::uint32_t bmp_pixel(const std::string& bmp, int width, int height, int x, int y)
{
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t at = 54 + row_bytes * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 1])) << 8) |
           static_cast<std::uint8_t>(bmp[at]);
}

}  // namespace

TEST(SaveKey, CtrlSWritesTheNamedEditFileAtOnceWithoutADialog)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString edit = work.filePath("e.bmp");
    write_file(work.filePath("m.bmp"), chip_sheet_bmp(512, 512));
    write_file(edit, chip_sheet_bmp(512, 512, [](int, int) { return white; }));
    const std::string original = read_file(edit);
    write_file(work.filePath("QLX.INI"),
               "\"" + work.filePath("m.bmp").toStdString() + "\",END,\"" + edit.toStdString() + "\"\r\n");
    Quillox app(x, work.path());
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    ASSERT_TRUE(x.focus(app.window()));

    // The material's top-left chip, stamped at edit chip (3, 2).
    ASSERT_TRUE(app.paint_at({3, 2}, chip_colour(0, 0)));
    x.move_pointer({0, 0});
    ASSERT_EQ(read_file(edit), original) << "saved before Ctrl+S";

    ASSERT_TRUE(x.key_down("Control_L"));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.key_down("s"));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.key_up("s"));
    sleep_ms(hold_ms);
    ASSERT_TRUE(x.key_up("Control_L"));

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
    ASSERT_TRUE(app.click(exit_button.x(), exit_button.y()));
    const auto question = x.wait_for_window("確認");
    ASSERT_TRUE(question) << "no exit question";
    ASSERT_TRUE(x.focus(*question));
    ASSERT_TRUE(x.key("Return"));
    const auto code = app.wait_exit();
    ASSERT_TRUE(code) << "still running after Enter";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(read_file(edit), saved);
}
