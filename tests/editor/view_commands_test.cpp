#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/user_settings.h"
#include "app/view_settings.h"
#include "editor/main_loop.h"
#include "platform/image/bitmap.h"
#include "support/program.h"

namespace {

// A chip's colour as the window shows it.
std::uint32_t shown(int col, int row) { return test::chip_colour(col, row) & 0xFFFFFFu; }

// An edit sheet of 64 x 64 chips and a material sheet of 16 x 16, every
// chip its own colour.
class ViewCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::write_chip_sheet_bmp(p.work_dir.file("m.bmp"), 512, 512);
        test::write_chip_sheet_bmp(p.work_dir.file("e.bmp"), 2048, 2048);
        test::write_bytes(p.work_dir.file("QLX.INI"),
                          "\"" + p.work_dir.file("m.bmp") + "\",END,\"" + p.work_dir.file("e.bmp") + "\"\r\n");
        p.start();
        test::activate(p.form);
    }

    void resize(int width, int height)
    {
        p.form.set_client_size(width, height);
        QCoreApplication::processEvents();
        p.pass_with_pointer(2, 2, false);
    }
    std::vector<std::uint32_t> client_pixels() const
    {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < p.form.client_height(); ++y)
            for (int x = 0; x < p.form.client_width(); ++x)
                pixels.push_back(p.form.pixel(x, y));
        return pixels;
    }
    QRect place(const char* name) { return p.form.control(name).widget()->geometry(); }
    std::uint32_t edit_chip(int col, int row) const { return p.state.edit_bitmap.pixel(col * 32 + 5, row * 32 + 5); }

    test::Program p;
};

TEST_F(ViewCommands, AMaximisedWindowShowsMoreChipsAndTheDefaultComesBackPixelForPixel)
{
    p.pass_with_pointer(2, 2, false);
    const std::vector<std::uint32_t> before = client_pixels();

    resize(1600, 981);
    EXPECT_EQ(p.form.client_width(), 1600);
    EXPECT_EQ(p.state.views.edit.chips_across(32), 31);
    EXPECT_EQ(p.state.views.edit.chips_down(32), 27);
    // The bars along the larger views, their trough steps grown with them;
    // the buttons below, the exit button at the material view's right.
    EXPECT_EQ(place("HSCROLL1"), QRect(8, 872, 992, 16));
    EXPECT_EQ(place("VSCROLL1"), QRect(1000, 8, 16, 864));
    EXPECT_EQ(place("HSCROLL2"), QRect(1040, 872, 512, 16));
    EXPECT_EQ(place("VSCROLL2"), QRect(1552, 8, 16, 864));
    EXPECT_EQ(place("BUTTON2"), QRect(16, 928, 56, 24));
    EXPECT_EQ(place("GROUP2"), QRect(1088, 912, 240, 48));
    EXPECT_EQ(place("BUTTON93"), QRect(1496, 920, 96, 40));
    EXPECT_EQ(p.state.hscroll1->trough_step(), 39);
    EXPECT_EQ(p.state.hscroll1->maximum(), 33);  // 64 chips, 31 shown
    EXPECT_EQ(p.state.vscroll2->maximum(), 0);
    // The rulers number the chips along the longer strips.
    EXPECT_EQ(p.form.pixel(8 + 31 * 32, 890), 0x000000u);  // the last tick
    // A paste at a chip the default view never shows lands under the pointer.
    p.state.edit_scroll_x = 2;
    p.pass_with_pointer(8 + 30 * 32 + 4, 8 + 26 * 32 + 4, true);
    p.pass_with_pointer(8 + 30 * 32 + 4, 8 + 26 * 32 + 4, false);
    EXPECT_EQ(edit_chip(32, 26), test::chip_colour(0, 0));
    p.state.edit_scroll_x = 0;

    resize(798, 454);
    EXPECT_EQ(p.state.views.edit.chips_across(32), 11);
    for (const platform::ControlDescription& c : app::main_form_description().controls)
        EXPECT_EQ(place(c.name.c_str()), QRect(c.x, c.y, c.width, c.height)) << c.name;
    EXPECT_EQ(p.state.hscroll1->trough_step(), 14);
    EXPECT_EQ(p.state.vscroll2->trough_step(), 7);
    EXPECT_TRUE(client_pixels() == before);
}

// Each step in and out keeps the sheet chip under the pointer under it,
// and the view shows every sheet pixel as a block of the zoom's size.
TEST_F(ViewCommands, ZoomKeepsTheChipUnderThePointerAndShowsCrispBlocks)
{
    // As a chord of Ctrl would find it: the view where Ctrl went down.
    p.state.edit_scroll_x = p.state.keyboard.ctrl_origin_x = 20;
    p.state.edit_scroll_y = p.state.keyboard.ctrl_origin_y = 20;
    const int x = 8 + 5 * 32 + 10, y = 8 + 4 * 32 + 20;  // sheet chip (25, 24)
    p.pass_with_pointer(x, y, false);
    const struct {
        const char* code;
        int times, parts;
    } steps[] = {{"ZIN", 2, 1}, {"ZIN", 3, 1}, {"ZIN", 4, 1}, {"ZIN", 6, 1}, {"ZIN", 8, 1}, {"ZIN", 8, 1},
                 {"ZOU", 6, 1}, {"ZRS", 1, 1}, {"ZOU", 1, 2}, {"ZOU", 1, 4}, {"ZIN", 1, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.code << " to " << step.times << "/" << step.parts);
        p.dispatch(step.code);
        p.pass_with_pointer(x, y, false);
        EXPECT_EQ(p.state.views.edit.zoom, (render::Zoom{step.times, step.parts}));
        EXPECT_EQ(p.state.hover_col + p.state.edit_scroll_x, 25);
        EXPECT_EQ(p.state.hover_row + p.state.edit_scroll_y, 24);
        EXPECT_EQ(p.form.pixel(x, y), shown(25, 24));
    }

    // At 3x, four sheet pixels of a row: each a 3 x 3 block.
    p.dispatch("ZRS");
    p.dispatch("ZIN");
    p.dispatch("ZIN");
    const std::uint32_t row[] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    const int sheet_x = p.state.edit_scroll_x * 32, sheet_y = p.state.edit_scroll_y * 32;
    p.state.edit_bitmap.write_pixels(sheet_x, sheet_y, row, 4);
    p.pass_with_pointer(2, 2, false);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(p.form.pixel(8 + i, 8 + j), row[i / 3] & 0xFFFFFFu) << i << ", " << j;
    EXPECT_EQ(p.form.pixel(8, 11), shown(p.state.edit_scroll_x, p.state.edit_scroll_y));
}

// Zoomed apart, the two views each take the pointer at their own zoom: a
// drag selects the material chips under it, a stroke stamps the edit chips.
TEST_F(ViewCommands, SelectionAndStrokeLandOnTheChipsUnderThePointerAtEveryZoom)
{
    p.pass_with_pointer(400 + 4, 8 + 4, false);
    p.dispatch("ZIN");  // the material view, under the pointer: 2x
    p.pass_with_pointer(100, 100, false);
    p.dispatch("ZOU");  // the edit view: 1/2
    p.dispatch("ZOU");  // 1/4
    ASSERT_EQ(p.state.views.material.zoom, (render::Zoom{2, 1}));
    ASSERT_EQ(p.state.views.edit.zoom, (render::Zoom{1, 4}));
    ASSERT_EQ(p.state.material_scroll_x, 0);

    // Material chips (2, 1) to (3, 1): 64-pixel cells from x 400.
    p.pass_with_pointer(400 + 2 * 64 + 3, 8 + 64 + 3, true);
    p.pass_with_pointer(400 + 3 * 64 + 60, 8 + 64 + 60, true);
    p.pass_with_pointer(400 + 3 * 64 + 60, 8 + 64 + 60, false);
    EXPECT_EQ(p.state.sel_left, 2);
    EXPECT_EQ(p.state.sel_right, 3);
    EXPECT_EQ(p.state.sel_top, 1);
    EXPECT_EQ(p.state.sel_bottom, 1);

    // A stroke over edit chips 40 to 42 of row 30, eight pixels each: the
    // stamp, two chips wide, lands at each, the last one whole.
    p.pass_with_pointer(8 + 40 * 8 + 2, 8 + 30 * 8 + 2, true);
    p.pass_with_pointer(8 + 42 * 8 + 6, 8 + 30 * 8 + 2, true);
    p.pass_with_pointer(8 + 42 * 8 + 6, 8 + 30 * 8 + 2, false);
    for (int col : {40, 41, 42})
        EXPECT_EQ(edit_chip(col, 30), test::chip_colour(2, 1)) << col;
    EXPECT_EQ(edit_chip(43, 30), test::chip_colour(3, 1));
    EXPECT_EQ(edit_chip(44, 30), test::chip_colour(44, 30));
    EXPECT_EQ(edit_chip(39, 30), test::chip_colour(39, 30));
    EXPECT_EQ(edit_chip(40, 31), test::chip_colour(40, 31));
    // The view shows what was stamped, at its zoom.
    EXPECT_EQ(p.form.pixel(8 + 43 * 8 + 4, 8 + 30 * 8 + 4), shown(3, 1));
}

// Zooming the material view keeps the selection on the chips it covered,
// and a paste after it takes those chips.
TEST_F(ViewCommands, ZoomingTheMaterialViewKeepsTheSelectionOnItsChips)
{
    p.pass_with_pointer(400 + 5 * 32 + 4, 8 + 6 * 32 + 4, true);
    p.pass_with_pointer(400 + 5 * 32 + 4, 8 + 6 * 32 + 4, false);
    p.dispatch("ZIN");
    EXPECT_EQ(p.state.material_scroll_x + p.state.sel_left, 5);
    EXPECT_EQ(p.state.material_scroll_y + p.state.sel_top, 6);
    p.pass_with_pointer(8 + 4, 8 + 4, true);
    p.pass_with_pointer(8 + 4, 8 + 4, false);
    EXPECT_EQ(edit_chip(0, 0), test::chip_colour(5, 6));
}

// Ctrl with =, + and the wheel zoom in, with - and the wheel towards the
// user out, with 0 back to 1x, acting once per press; G turns the grid on
// and off, never once Ctrl is down.
TEST_F(ViewCommands, KeysAndTheWheelZoomTheViewUnderThePointerAndGShowsTheGrid)
{
    p.pass_with_pointer(100, 100, false);
    const auto ctrl = Qt::ControlModifier;
    const auto chord = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        test::send_key(p.form, Qt::Key_Control, true, ctrl);
        test::send_key(p.form, key, true, modifiers);
        p.passes(3);
        test::send_key(p.form, key, false, modifiers);
        test::send_key(p.form, Qt::Key_Control, false);
        p.pass();
    };
    chord(Qt::Key_Equal, ctrl);
    EXPECT_EQ(p.state.views.edit.zoom, (render::Zoom{2, 1}));
    chord(Qt::Key_Plus, ctrl | Qt::ShiftModifier);
    EXPECT_EQ(p.state.views.edit.zoom, (render::Zoom{3, 1}));
    chord(Qt::Key_Minus, ctrl);
    EXPECT_EQ(p.state.views.edit.zoom, (render::Zoom{2, 1}));
    chord(Qt::Key_0, ctrl);
    EXPECT_EQ(p.state.views.edit.zoom, (render::Zoom{1, 1}));
    EXPECT_EQ(p.state.edit_scroll_x, 0);  // Ctrl's own scrolling was taken back

    const auto wheel = [&](int x, int y, int delta) {
        test::send_key(p.form, Qt::Key_Control, true, ctrl);
        QWheelEvent event(QPointF(x, y), QPointF(x, y), QPoint(), QPoint(0, delta), Qt::NoButton, ctrl,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.form.widget(), &event);
        p.pass();
        test::send_key(p.form, Qt::Key_Control, false);
        p.pass();
    };
    wheel(500, 100, 120);
    EXPECT_EQ(p.state.views.material.zoom, (render::Zoom{2, 1}));
    EXPECT_EQ(p.state.views.edit.zoom, (render::Zoom{1, 1}));
    wheel(500, 100, 60);  // half a notch: nothing yet
    EXPECT_EQ(p.state.views.material.zoom, (render::Zoom{2, 1}));
    wheel(500, 100, -180);  // the half back and one more towards the user
    EXPECT_EQ(p.state.views.material.zoom, (render::Zoom{1, 1}));

    // G: the grid's line mixes into the view's pixels on the window only.
    const std::uint32_t chip_pixel = p.form.pixel(8 + 32, 20);
    test::send_key(p.form, Qt::Key_G, true);
    p.passes(2);
    test::send_key(p.form, Qt::Key_G, false);
    p.pass();
    EXPECT_TRUE(p.state.views.grid);
    EXPECT_NE(p.form.pixel(8 + 32, 20), chip_pixel);
    EXPECT_EQ(p.form.pixel(8 + 33, 20), chip_pixel);
    EXPECT_NE(p.form.pixel(400 + 20, 8 + 32), p.form.pixel(400 + 20, 8 + 33));
    test::send_key(p.form, Qt::Key_Control, true, ctrl);
    test::send_key(p.form, Qt::Key_G, true, ctrl);
    p.passes(2);
    test::send_key(p.form, Qt::Key_G, false, ctrl);
    test::send_key(p.form, Qt::Key_Control, false);
    p.pass();
    EXPECT_TRUE(p.state.views.grid);
}

// The grid is the window's: a save of the sheet with the grid shown and
// zoomed has the sheet's own pixels on the lines.
TEST_F(ViewCommands, TheGridNeverReachesASavedFile)
{
    p.dispatch("GRD");
    p.dispatch("ZIN");
    p.pass_with_pointer(8 + 4, 8 + 4, true);
    p.pass_with_pointer(8 + 4, 8 + 4, false);
    const std::string out = p.work_dir.file("out.bmp");
    p.state.dialog_file_name = out;
    p.dispatch("SAV");
    platform::Bitmap saved;
    saved.load(out);
    for (auto [x, y] : {std::pair{0, 0}, {32, 5}, {5, 32}, {64, 64}, {31, 31}})
        EXPECT_EQ(saved.pixel(x, y), p.state.edit_bitmap.pixel(x, y)) << x << ", " << y;
    EXPECT_EQ(saved.pixel(32, 5), test::chip_colour(1, 0));
    EXPECT_EQ(saved.pixel(5, 5), test::chip_colour(0, 0));
}

TEST(ViewSettings, ReadBackAsWrittenAndBadLinesLeaveTheDefaults)
{
    app::ViewSettings kept;
    kept.width = 1200;
    kept.height = 700;
    kept.maximised = true;
    kept.edit_zoom = {1, 4};
    kept.material_zoom = {6, 1};
    kept.grid = true;
    EXPECT_EQ(app::parse_view_settings(app::view_settings_text(kept)), kept);

    const app::ViewSettings defaults;
    for (const char* text : {"", "window 0 500\n", "window 40000 500\n", "window x y\n", "edit-zoom 5\n",
                             "edit-zoom 1/3\n", "material-zoom -2\n", "grid yes\n", "what 1\nwindow\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(app::parse_view_settings(text), defaults);
    }
    const app::ViewSettings read = app::parse_view_settings("grid on\r\nwindow 900 600 \nedit-zoom 8");
    EXPECT_EQ(read.width, 900);
    EXPECT_FALSE(read.maximised);
    EXPECT_EQ(read.edit_zoom, (render::Zoom{8, 1}));
}

TEST(ViewSettings, KeptWithTheUsersOtherSettings)
{
    test::Program program;
    program.start();
    const std::string path = program.work_dir.file("settings");
    app::UserSettings settings(path);
    ASSERT_EQ(settings.read(), "");
    ASSERT_EQ(settings.set("stamps", "over"), "");
    program.state.user_settings = &settings;
    program.state.views.grid = true;
    program.state.views.edit.zoom = {2, 1};
    app::write_view_settings(program.state);

    // Read as the next start reads them: the other setting is still there.
    app::UserSettings again(path);
    ASSERT_EQ(again.read(), "");
    EXPECT_EQ(again.value("stamps"), std::optional<std::string>("over"));
    const app::ViewSettings read = app::read_view_settings(again);
    EXPECT_TRUE(read.grid);
    EXPECT_EQ(read.edit_zoom, (render::Zoom{2, 1}));
    EXPECT_EQ(read.material_zoom, (render::Zoom{1, 1}));
    EXPECT_GT(read.width, 0);
}

}  // namespace
