#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

#include "app/user_settings.h"
#include "editor/commands.h"
#include "editor/main_loop.h"
#include "render/view_rendering.h"
#include "support/program.h"
#include "support/sheet_rig.h"
#include "support/view_points.h"

namespace {

constexpr std::uint32_t edit_colour = 0xFF203040u;  // the rig's edit sheet

// The rig's 20 x 20 chip edit sheet of one colour, the material's chips
// (2, 3) to (3, 4) selected: a 2 x 2 stamp whose chips tell where they land.
struct FillFixture : ::testing::Test {
    test::SheetRig rig;
    editor::EditorState& state = rig.state;

    void SetUp() override
    {
        test::activate(rig.p.form);
        rig.show_material_from(2, 3);
        rig.select(0, 0, 1, 1);
    }

    void key(Qt::Key k, bool down, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        test::send_key(rig.p.form, k, down, modifiers);
    }
    // F pressed and released over edit view chip (col, row), a pass each.
    void tap_fill(int col, int row)
    {
        rig.pass_at(col, row, false);
        key(Qt::Key_F, true);
        rig.pass_at(col, row, false);
        key(Qt::Key_F, false);
        rig.pass_at(col, row, false);
    }
    // The material chip whose colour the edit sheet's chip (col, row) has, or (-1, -1).
    std::uint32_t edit_chip(int col, int row) const { return rig.edit(col * 32 + 7, row * 32 + 9); }
    static std::uint32_t stamp_chip(int col, int row) { return test::chip_colour(2 + col, 3 + row); }
    std::size_t steps() const { return state.edit_history.undo_count(); }
};

TEST_F(FillFixture, FTappedOverTheEditViewFillsTheWholeAreaWithTheStampTiledFromThatChip)
{
    tap_fill(5, 4);
    // Every chip, also those the view does not show, the stamp's top-left
    // chip at (5, 4) and every second chip from there on.
    for (const auto& [col, row] :
         std::vector<std::pair<int, int>>{{5, 4}, {6, 4}, {5, 5}, {6, 5}, {0, 0}, {19, 19}, {4, 3}}) {
        SCOPED_TRACE(std::to_string(col) + ", " + std::to_string(row));
        EXPECT_EQ(edit_chip(col, row), stamp_chip(((col - 5) % 2 + 2) % 2, ((row - 4) % 2 + 2) % 2));
    }
    EXPECT_EQ(rig.edit(639, 639), stamp_chip(0, 1));
    EXPECT_EQ(steps(), 1u);
    rig.run("UND");
    EXPECT_EQ(rig.edit(0, 0), edit_colour);
    EXPECT_EQ(rig.edit(639, 639), edit_colour);
    EXPECT_EQ(rig.edit(5 * 32, 4 * 32), edit_colour);

    // The filled sheet is now a pattern whose equal chips touch only at
    // their corners: a fill of one of them reaches that chip alone.
    rig.run("RED");
    rig.select(0, 0, 0, 0);
    rig.show_material_from(9, 9);
    tap_fill(1, 0);
    EXPECT_EQ(edit_chip(1, 0), test::chip_colour(9, 9));
    EXPECT_EQ(edit_chip(3, 2), stamp_chip(0, 0));
    EXPECT_EQ(edit_chip(2, 0), stamp_chip(1, 0));
    EXPECT_EQ(edit_chip(1, 1), stamp_chip(0, 1));
    EXPECT_EQ(steps(), 2u);
}

TEST_F(FillFixture, FHeldTurnsAClickIntoAFillAndADragIntoARectangleFill)
{
    // A click fills, and F's release after it fills nothing more.
    key(Qt::Key_F, true);
    rig.pass_at(2, 2, false);
    rig.pass_at(2, 2, true);
    rig.pass_at(2, 2, false);
    EXPECT_EQ(edit_chip(2, 2), stamp_chip(0, 0));
    EXPECT_EQ(edit_chip(0, 0), stamp_chip(0, 0));
    rig.run("UND");
    EXPECT_EQ(edit_chip(2, 2), edit_colour);

    // A drag from (4, 3) up and left to (1, 1) fills that rectangle, the
    // stamp starting at its top-left chip; nothing beyond it changes.
    rig.pass_at(4, 3, true);
    rig.pass_at(3, 2, true);
    rig.pass_at(1, 1, true);
    EXPECT_EQ(edit_chip(4, 3), edit_colour) << "nothing is painted while dragging";
    rig.pass_at(1, 1, false);
    key(Qt::Key_F, false);
    rig.pass_at(9, 9, false);
    rig.pass_at(9, 9, false);
    for (int row = 0; row <= 4; ++row)
        for (int col = 0; col <= 5; ++col) {
            SCOPED_TRACE(std::to_string(col) + ", " + std::to_string(row));
            const bool inside = col >= 1 && col <= 4 && row >= 1 && row <= 3;
            EXPECT_EQ(edit_chip(col, row), inside ? stamp_chip((col - 1) % 2, (row - 1) % 2) : edit_colour);
        }
    EXPECT_EQ(edit_chip(9, 9), edit_colour);
    EXPECT_EQ(steps(), 1u);
    rig.run("UND");
    EXPECT_EQ(edit_chip(1, 1), edit_colour);
    EXPECT_EQ(edit_chip(4, 3), edit_colour);
}

TEST_F(FillFixture, NothingFillsWithCtrlDownOrOffTheSheet)
{
    // F with Ctrl, released after Ctrl; F over the material view; F with the
    // pointer between the views.
    key(Qt::Key_Control, true);
    tap_fill(2, 2);
    key(Qt::Key_Control, false);
    rig.pass_at(2, 2, false);
    key(Qt::Key_F, true);
    rig.pass_at(2, 2, false);
    key(Qt::Key_Control, true);
    rig.pass_at(2, 2, false);
    key(Qt::Key_Control, false);
    key(Qt::Key_F, false);
    rig.pass_at(2, 2, false);
    for (const int x : {test::material_view_x(2, 5), 380}) {
        test::send_pointer(rig.p.form, x, test::view_y(2, 5), false);
        rig.p.pass();
        key(Qt::Key_F, true);
        rig.p.pass();
        key(Qt::Key_F, false);
        rig.p.pass();
    }
    EXPECT_EQ(edit_chip(2, 2), edit_colour);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(FillFixture, EHeldErasesTheStampsFootprintAndTheAreaAFillReaches)
{
    // A stroke with E held: each chip under the 2 x 2 stamp becomes fully
    // transparent, the stroke one step.
    key(Qt::Key_E, true);
    rig.stroke({{1, 1}, {2, 1}});
    for (const auto& [col, row] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}})
        EXPECT_EQ(edit_chip(col, row), 0u) << col << ", " << row;
    EXPECT_EQ(edit_chip(4, 1), edit_colour);
    EXPECT_EQ(edit_chip(1, 3), edit_colour);
    EXPECT_EQ(steps(), 1u);
    EXPECT_TRUE(state.edit_bitmap.has_transparent_pixel());

    // F with E held: the area of the chip under the pointer goes, the
    // transparent chips stay.
    tap_fill(8, 8);
    key(Qt::Key_E, false);
    rig.pass_at(8, 8, false);
    EXPECT_EQ(edit_chip(8, 8), 0u);
    EXPECT_EQ(edit_chip(0, 0), 0u);
    EXPECT_EQ(rig.edit(639, 639), 0u);
    EXPECT_EQ(steps(), 2u);
    rig.run("UND");
    EXPECT_EQ(edit_chip(0, 0), edit_colour);
    EXPECT_EQ(edit_chip(1, 1), 0u);
    rig.run("UND");
    EXPECT_EQ(edit_chip(1, 1), edit_colour);
}

TEST_F(FillFixture, OSwitchesStampsToGoOverAndShiftReplacesThen)
{
    // A material chip made half transparent: its left half.
    const std::vector<std::uint32_t> clear(16, 0);
    for (int y = 0; y < 32; ++y)
        state.material_bitmap.write_pixels(2 * 32, 3 * 32 + y, clear.data(), 16);
    rig.select(0, 0, 0, 0);

    rig.stroke({{1, 1}});
    EXPECT_EQ(rig.edit(32 + 3, 32 + 3), 0u) << "stamps replace at first";
    key(Qt::Key_O, true);
    rig.pass_at(1, 1, false);
    key(Qt::Key_O, false);
    EXPECT_TRUE(state.tools.stamps_over);
    rig.stroke({{2, 1}});
    EXPECT_EQ(rig.edit(64 + 3, 32 + 3), edit_colour) << "over the sheet now";
    EXPECT_EQ(rig.edit(64 + 20, 32 + 3), test::chip_colour(2, 3));
    key(Qt::Key_Shift, true);
    rig.stroke({{3, 1}});
    key(Qt::Key_Shift, false);
    EXPECT_EQ(rig.edit(96 + 3, 32 + 3), 0u) << "Shift replaces while stamps go over";
    // The fill follows the mode as a stroke does.
    tap_fill(6, 6);
    EXPECT_EQ(rig.edit(6 * 32 + 3, 6 * 32 + 3), edit_colour);
    EXPECT_EQ(rig.edit(6 * 32 + 20, 6 * 32 + 3), test::chip_colour(2, 3));

    // O with Ctrl does not switch.
    key(Qt::Key_Control, true);
    key(Qt::Key_O, true);
    rig.pass_at(1, 1, false);
    key(Qt::Key_O, false);
    key(Qt::Key_Control, false);
    rig.pass_at(1, 1, false);
    EXPECT_TRUE(state.tools.stamps_over);
}

TEST(FillChipSize, CountsInTheStatesChipSizeUpToTheSheetsPartialEdge)
{
    // Chips of 48 pixels: the blank 512 x 512 sheet is 10 chips and a part
    // across and down. The material's pixels name their own place.
    test::Program p;
    p.state.chip_size = 48;
    p.start();
    p.state.material_bitmap.release();
    p.state.material_bitmap.create_blank(192, 192);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 192; ++x)
            p.state.material_bitmap.set_pixel(x, y, static_cast<std::uint32_t>(x << 8 | y));
    editor::enter_main_loop(p.state);
    test::activate(p.form);
    p.state.drag_start_col = 0;
    p.state.drag_start_row = 0;
    p.state.drag_end_col = 1;
    p.state.drag_end_row = 1;
    render::redraw_material_view(p.state);

    const int x = 8 + 48 + 20, y = 8 + 48 + 20;  // over view chip (1, 1)
    p.pass_with_pointer(x, y, false);
    test::send_key(p.form, Qt::Key_F, true);
    p.pass_with_pointer(x, y, false);
    test::send_key(p.form, Qt::Key_F, false);
    p.pass_with_pointer(x, y, false);
    const auto material = [](int mx, int my) { return 0xFF000000u | static_cast<std::uint32_t>(mx << 8 | my); };
    EXPECT_EQ(p.state.edit_bitmap.pixel(48, 48), material(0, 0));
    EXPECT_EQ(p.state.edit_bitmap.pixel(0, 0), material(48, 48));
    EXPECT_EQ(p.state.edit_bitmap.pixel(96 + 5, 48 + 7), material(48 + 5, 7));
    // Chip (10, 10) is cut at pixel 511; it takes the stamp's chip (1, 1).
    EXPECT_EQ(p.state.edit_bitmap.pixel(511, 511), material(48 + 31, 48 + 31));
    EXPECT_EQ(p.state.edit_history.undo_count(), 1u);
}

TEST(StampMode, IsKeptInTheUsersSettingsBesideOtherNames)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("settings").toStdString();
    test::write_bytes(path, "# mine\nwindow = 800x600\nstamps=replace\n");
    {
        app::UserSettings settings(path);
        EXPECT_EQ(settings.read(), "");
        test::Program p;
        p.state.user_settings = &settings;
        p.start();
        EXPECT_FALSE(p.state.tools.stamps_over);
        p.dispatch("OVR");
        EXPECT_TRUE(p.state.tools.stamps_over);
    }
    EXPECT_EQ(app::parse_user_settings(test::read_bytes(path)),
              (std::vector<std::pair<std::string, std::string>>{{"window", "800x600"}, {"stamps", "over"}}));
    app::UserSettings again(path);
    again.read();
    test::Program p;
    p.state.user_settings = &again;
    p.start();
    EXPECT_TRUE(p.state.tools.stamps_over);
}

TEST(StampMode, AnUnreadableFileIsNeverWritten)
{
    QTemporaryDir folder;
    // A folder where the file should be cannot be read as one.
    const std::string path = folder.filePath("settings").toStdString();
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path)));
    app::UserSettings settings(path);
    EXPECT_NE(settings.read(), "");
    test::Program p;
    p.state.user_settings = &settings;
    p.start();
    p.dialogs().enabled = true;
    p.dispatch("OVR");
    EXPECT_TRUE(p.state.tools.stamps_over) << "the mode still switches for this run";
    p.dispatch("OVR");
    ASSERT_EQ(p.dialogs().calls.size(), 1u) << "said once";
    EXPECT_EQ(p.dialogs().calls[0].kind, platform::DialogCall::Kind::Message);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isDir());
}

}  // namespace
