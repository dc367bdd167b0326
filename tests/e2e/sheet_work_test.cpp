// A large new sheet on the real X server: while its 8192 x 8192 pixels are
// made, the window goes on answering (the hover frame follows the pointer
// over the sheet still in place), and the new sheet then takes the old one's
// place in one step, which undo takes back.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "harness.h"

using namespace e2e;

namespace {

class SheetWork : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << x.error().toStdString();
        x.move_pointer({0, 0});
        write_file(work.filePath("m.bmp"), chip_sheet_bmp(512, 512));
        write_file(work.filePath("e.bmp"), chip_sheet_bmp(512, 512));
        write_file(work.filePath("QLX.INI"), settings_text({work.filePath("m.bmp")}, work.filePath("e.bmp")));
        app = std::make_unique<Quillox>(x, work.path());
        ASSERT_TRUE(app->wait_ready()) << app->log().toStdString();
        ASSERT_TRUE(x.focus(app->window()));
    }

    // The hover frame's top-left corner over edit view chip at, on a sheet
    // whose chip there has that colour.
    bool framed(const QImage& shot, QPoint at, std::uint32_t colour) const
    {
        const QPoint corner = edit_view_origin + at * chip;
        return app->pixel(shot, corner.x(), corner.y()) == inverted(colour);
    }

    XServer x{{.window_manager = true}};
    QTemporaryDir work;
    std::unique_ptr<Quillox> app;
};

}  // namespace

TEST_F(SheetWork, TheWindowAnswersWhileALargeNewSheetIsMade)
{
    const QPoint first = edit_chip_centre({2, 2});
    ASSERT_TRUE(app->move(first.x(), first.y()));
    ASSERT_TRUE(app->wait_for_screen([&](const QImage& s) { return framed(s, {2, 2}, chip_colour(2, 2)); }));

    // Ctrl+N, 256 x 256 chips.
    ASSERT_TRUE(x.ctrl_chord("n"));
    const auto dialog = x.wait_for_window("新規作成");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(x.focus(*dialog));
    ASSERT_TRUE(x.type("256"));
    ASSERT_TRUE(x.key("Tab"));
    ASSERT_TRUE(x.type("256"));
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(x.wait_window_gone(*dialog));

    // The old sheet is still shown, and the frame follows the pointer over it.
    const QPoint next = edit_chip_centre({5, 5});
    ASSERT_TRUE(app->move(next.x(), next.y()));
    QImage shot;
    EXPECT_TRUE(app->wait_for_screen(
        [&](const QImage& s) {
            return framed(s, {5, 5}, chip_colour(5, 5));
        },
        10000, &shot))
        << "chip (5, 5) shows " << std::hex << app->pixel(shot, 8 + 5 * chip + 16, 8 + 5 * chip + 16);

    // Then the white sheet is in place, the frame over it, the ruler numbers
    // up to the new sheet's chips; undo brings the old one back.
    ASSERT_TRUE(app->wait_for_screen(
        [&](const QImage& s) {
            return framed(s, {5, 5}, white) && app->edit_chip_shows(s, {0, 0}, white);
        },
        20000, &shot))
        << app->log().toStdString();
    ASSERT_TRUE(x.focus(app->window()));
    ASSERT_TRUE(x.ctrl_chord("z"));
    EXPECT_TRUE(app->wait_for_screen([&](const QImage& s) {
        return app->edit_chip_shows(s, {0, 0}, chip_colour(0, 0));
    }));
    EXPECT_TRUE(app->running());
}
