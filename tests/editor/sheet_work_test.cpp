#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include "app/recovery_copy.h"
#include "editor/main_loop.h"
#include "editor/sheet_commands.h"
#include "editor/unsaved_changes.h"
#include "platform/files/run_identity.h"
#include "platform/image/bitmap.h"
#include "support/program.h"
#include "support/sheet_rig.h"

namespace {

using editor::Flow;
using platform::Answer;

constexpr std::uint32_t old_colour = 0xFF203040u;  // the rig's edit sheet
constexpr std::uint32_t white = 0xFFFFFFFFu;

// Sheets just past what is made in place, so that every whole-sheet command
// runs as work of its own; its jobs wait until let go.
struct LargeSheets : ::testing::Test {
    // 34 x 34 chips, 1.1 million pixels.
    test::SheetRig t{{.material_width = 1088, .material_height = 1088, .edit_width = 1088, .edit_height = 1088}};
    test::Program& p = t.p;
    editor::EditorState& state = t.state;

    // As a pass's dispatch does it: nothing waits for the work.
    Flow dispatch(const char* code)
    {
        state.pending_command = code;
        const Flow flow = editor::dispatch_command(state);
        if (flow == Flow::ReenterLoop)
            editor::enter_main_loop(state);
        return flow;
    }
    // Lets the jobs go and runs passes until the work is in place; the
    // verdict of the pass that put it there.
    int finish()
    {
        state.sheet_work.hold_jobs(false);
        while (!state.sheet_work.wait_for(std::chrono::milliseconds(100))) {}
        return p.pass();
    }
};

TEST_F(LargeSheets, ANewSheetIsMadeWhileThePassesGoOnAndRefusesWhatWouldChangeTheSheet)
{
    state.sheet_work.hold_jobs(true);
    state.dialog_sheet_size = {40, 40, 0, 0};
    EXPECT_EQ(dispatch("NWS"), Flow::Continue);
    EXPECT_TRUE(state.sheet_work.busy());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.pass(), static_cast<int>(Flow::Continue));
    EXPECT_EQ(state.edit_bitmap.width(), 1088) << "the sheet in place until the new one is made";

    // Each refused: nothing asked, nothing changed, the code gone.
    state.dialog_file_name = p.work_dir.file("m.bmp");
    for (const char* code : {"NEW", "COP", "UND", "RED", "KNW", "KRS", "NWS", "RSZ", "RDL", "FIL"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(dispatch(code), Flow::Continue);
        EXPECT_EQ(state.pending_command, "");
    }
    EXPECT_TRUE(p.dialogs().calls.empty());
    EXPECT_EQ(state.edit_history.undo_count(), 0u);
    // Painting waits too; the views answer.
    t.stroke({{1, 1}, {2, 1}});
    EXPECT_EQ(t.edit(40, 40), old_colour);
    EXPECT_EQ(dispatch("6"), Flow::Continue);
    EXPECT_EQ(state.edit_scroll_x, 1);
    EXPECT_FALSE(editor::has_unsaved_changes(state));

    // Done: in place in one pass, one step, the loop entered again.
    EXPECT_EQ(finish(), static_cast<int>(Flow::ReenterLoop));
    EXPECT_FALSE(state.sheet_work.busy());
    EXPECT_EQ(state.edit_bitmap.width(), 1280);
    EXPECT_EQ(t.edit(1279, 1279), white);
    EXPECT_EQ(state.edit_scroll_x, 0);
    EXPECT_EQ(state.hscroll1->maximum(), 29);
    EXPECT_EQ(state.edit_file_name, "");
    EXPECT_EQ(state.edit_history.undo_count(), 1u);
    EXPECT_TRUE(editor::has_unsaved_changes(state));
    t.run("UND");
    EXPECT_EQ(state.edit_bitmap.width(), 1088);
    EXPECT_EQ(t.edit(1087, 1087), old_colour);
    EXPECT_FALSE(editor::has_unsaved_changes(state));
}

// Each command's sheet, made as work of its own, and its undo.
TEST_F(LargeSheets, EachWholeSheetCommandPutsItsSheetInPlaceAndUndoGivesTheOldOneBack)
{
    const std::string other = p.work_dir.file("other.bmp");
    test::write_solid_bmp(other, 1100, 1030, 0x00AA5500u);
    struct Case {
        const char* code;
        int width, height;
        // a pixel of the new sheet and what it holds
        int x, y;
        std::uint32_t pixel;
    };
    const Case cases[] = {
        {"NEW", 1088, 1088, 1087, 1087, white},   {"COP", 1088, 1088, 1087, 1087, test::chip_colour(33, 33)},
        {"RSZ", 1152, 1088, 1151, 0, white},  // grown by two chips, the old pixels in the middle
        {"RSZ", 1152, 1088, 1119, 0, old_colour}, {"RDL", 1100, 1030, 1099, 1029, 0xFFAA5500u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Held, or a quick job could be done by the time its dispatch looks.
        state.sheet_work.hold_jobs(true);
        state.dialog_sheet_size = {36, 34, 1, 1};
        state.dialog_file_name = other;
        const Flow flow = dispatch(c.code);
        EXPECT_TRUE(state.sheet_work.busy());
        EXPECT_EQ(flow, Flow::Continue);
        finish();
        EXPECT_EQ(state.edit_bitmap.width(), c.width);
        EXPECT_EQ(state.edit_bitmap.height(), c.height);
        EXPECT_EQ(t.edit(c.x, c.y), c.pixel);
        EXPECT_EQ(state.edit_history.undo_count(), 1u);
        t.run("UND");
        EXPECT_EQ(state.edit_bitmap.width(), 1088);
        EXPECT_EQ(t.edit(1087, 1087), old_colour);
        EXPECT_EQ(state.edit_file_name, p.work_dir.file("e.bmp"));
        EXPECT_FALSE(editor::has_unsaved_changes(state));
    }
    // A file that cannot be read: a blank sheet under its name, as ever.
    test::write_bytes(other, "BM not really");
    t.run("RDL", other);
    EXPECT_EQ(state.edit_bitmap.width(), 512);
    EXPECT_EQ(state.edit_file_name, other);
}

// A save asked for while the new sheet is made writes the sheet in place,
// and its ticket names that sheet, not the one that then takes its place.
TEST_F(LargeSheets, ASaveMeanwhileNamesTheSheetItWrote)
{
    t.stroke({{1, 1}});
    ASSERT_TRUE(editor::has_unsaved_changes(state));
    state.sheet_work.hold_jobs(true);
    state.dialog_sheet_size = {40, 40, 0, 0};
    dispatch("NWS");
    const std::string saved = p.work_dir.file("saved.bmp");
    state.dialog_file_name = saved;
    dispatch("SAV");
    editor::finish_saves(state);
    EXPECT_EQ(state.edit_file_name, saved);
    EXPECT_FALSE(editor::has_unsaved_changes(state));

    finish();
    EXPECT_EQ(state.edit_bitmap.width(), 1280);
    EXPECT_EQ(state.edit_file_name, "");
    t.run("UND");
    EXPECT_EQ(state.edit_file_name, saved);
    EXPECT_FALSE(editor::has_unsaved_changes(state));
    platform::Bitmap file;
    file.load(saved);
    EXPECT_EQ(file.width(), 1088);
}

// The recovery copy follows the sheet in place: it is handed the new sheet
// once that is in place, not while it is made.
TEST(SheetWorkRecovery, TheRecoveryCopyIsHandedTheNewSheetOnceItIsInPlace)
{
    QTemporaryDir state_dir;
    app::RecoveryCopy copy(state_dir.path().toStdString(), "/home/someone/maps", platform::current_run());
    {
        test::SheetRig t(
            {.material_width = 64, .material_height = 64, .edit_width = 1088, .edit_height = 1088, .recovery = &copy});
        editor::EditorState& state = t.state;
        t.p.pass();
        const std::uint64_t before = copy.told().position;
        EXPECT_EQ(before, state.edit_history.position());
        EXPECT_FALSE(copy.told().unsaved);

        state.sheet_work.hold_jobs(true);
        state.dialog_sheet_size = {40, 40, 0, 0};
        state.pending_command = "NWS";
        editor::dispatch_command(state);
        t.p.pass();
        t.p.pass();
        EXPECT_EQ(copy.told().position, before) << "nothing new while it is made";

        state.sheet_work.hold_jobs(false);
        while (!state.sheet_work.wait_for(std::chrono::milliseconds(100))) {}
        EXPECT_EQ(t.p.pass(), static_cast<int>(Flow::ReenterLoop));
        t.p.pass();
        EXPECT_NE(copy.told().position, before);
        EXPECT_EQ(copy.told().position, state.edit_history.position());
        EXPECT_TRUE(copy.told().unsaved);
        copy.flush();
        EXPECT_TRUE(copy.holds_unsaved_work());
    }
    copy.discard();
}

// The close box while work runs asks about the sheet in place; yes ends the
// program without waiting for the work, which is let go.
TEST_F(LargeSheets, TheCloseBoxMeanwhileAsksAboutTheSheetInPlace)
{
    t.stroke({{1, 1}});
    state.sheet_work.hold_jobs(true);
    dispatch("NEW");
    p.dialogs().answer(Answer::No);
    p.form.widget()->close();
    EXPECT_EQ(p.pass(), static_cast<int>(Flow::Continue));
    ASSERT_EQ(p.dialogs().calls.size(), 1u);
    EXPECT_NE(p.dialogs().calls[0].text.find("e.bmp"), std::string::npos);
    EXPECT_TRUE(state.sheet_work.busy());

    p.dialogs().answer(Answer::Yes);
    p.form.widget()->close();
    EXPECT_EQ(p.pass(), static_cast<int>(Flow::EndProgram));
    EXPECT_NE(t.edit(40, 40), white) << "the sheet as it was";
    // The held job goes with the program (the fixture's end), without a hang.
}

// On a large sheet the fill finds its area in a thread: a large area comes
// back filled, as one step that undo takes back whole; a small one is
// painted chip by chip when found, one step too.
TEST_F(LargeSheets, AFillOnALargeSheetIsWorkedOutMeanwhileAndIsOneStep)
{
    struct Case {
        editor::FillRequest request;
        int filled_x, filled_y;  // a pixel filled, and one left as it was
        int kept_x, kept_y;
    };
    const Case cases[] = {
        {{editor::FillRequest::Kind::Area, 3, 3, 0, 0}, 1087, 1087, -1, -1},
        {{editor::FillRequest::Kind::Rectangle, 2, 2, 3, 3}, 127, 127, 128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.kind == editor::FillRequest::Kind::Area ? "the whole area" : "four chips");
        state.sheet_work.hold_jobs(true);
        state.tools.fill_request = c.request;
        EXPECT_EQ(dispatch("FIL"), Flow::Continue);
        EXPECT_TRUE(state.sheet_work.busy());
        EXPECT_EQ(t.edit(c.filled_x, c.filled_y), old_colour);
        EXPECT_EQ(finish(), static_cast<int>(Flow::Continue));
        EXPECT_FALSE(state.sheet_work.busy());
        EXPECT_EQ(t.edit(c.filled_x, c.filled_y), test::chip_colour(0, 0));
        if (c.kept_x >= 0) {
            EXPECT_EQ(t.edit(c.kept_x, c.kept_y), old_colour);
        }
        EXPECT_EQ(state.edit_history.undo_count(), 1u);
        EXPECT_TRUE(editor::has_unsaved_changes(state));
        t.run("UND");
        EXPECT_EQ(t.edit(c.filled_x, c.filled_y), old_colour);
        EXPECT_FALSE(editor::has_unsaved_changes(state));
    }
}

// A large material is read while the old one stays shown and painted from;
// the list's other commands wait for it.
TEST_F(LargeSheets, ALargeMaterialIsReadWhileTheOldOneStaysInUse)
{
    const std::string wide = p.work_dir.file("wide.bmp");
    test::write_solid_bmp(wide, 1600, 800, 0x00336699u);
    state.sheet_work.hold_jobs(true);
    state.dialog_file_name = wide;
    EXPECT_EQ(dispatch("RDR"), Flow::Continue);
    EXPECT_TRUE(state.sheet_work.busy());
    EXPECT_EQ(state.material_bitmap.width(), 1088);
    EXPECT_EQ(state.edit2->text(), " 1/ 1");
    EXPECT_EQ(dispatch("BAK"), Flow::Continue);
    EXPECT_EQ(state.pending_command, "");
    EXPECT_EQ(state.material_index, 1) << "refused meanwhile";
    t.stroke({{1, 1}});
    EXPECT_EQ(t.edit(40, 40), test::chip_colour(0, 0)) << "painted from the material still shown";

    EXPECT_EQ(finish(), static_cast<int>(Flow::ReenterLoop));
    EXPECT_EQ(state.material_bitmap.width(), 1600);
    EXPECT_EQ(state.material_sheet_width, 1600);
    EXPECT_EQ(state.material_bitmap.pixel(1599, 799), 0xFF336699u);
    EXPECT_EQ(state.edit2->text(), " 2/ 2");
    EXPECT_EQ(t.run("BAK"), Flow::ReenterLoop);
    EXPECT_EQ(state.material_bitmap.width(), 1088);
}

TEST_F(LargeSheets, WorkPastHalfASecondShowsItsProgressUntilItIsInPlace)
{
    state.sheet_work.hold_jobs(true);
    dispatch("NEW");
    p.pass();
    const QProgressBar* bar = p.form.widget()->findChild<QProgressBar*>();
    EXPECT_TRUE(bar == nullptr || !bar->isVisible()) << "not at once";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    p.pass();
    bar = p.form.widget()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->format().contains(QString::fromUtf8("作成中"))) << bar->format().toStdString();
    finish();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(t.edit(40, 40), white);
}

}  // namespace
