#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/edit_history.h"
#include "editor/main_loop.h"
#include "platform/image/bitmap.h"
#include "platform/window/form.h"
#include "support/program.h"
#include "support/sheet_rig.h"
#include "support/view_points.h"

namespace {

using editor::Flow;
using editor::StepKind;

// A sheet as it stands: size, file name and every pixel.
struct Sheet {
    int width = 0;
    int height = 0;
    std::string file_name;
    std::vector<std::uint32_t> pixels;
};

Sheet snapshot(const editor::EditorState& state)
{
    const platform::Bitmap& b = state.edit_bitmap;
    Sheet s{b.width(), b.height(), state.edit_file_name, {}};
    for (int y = 0; y < s.height; ++y)
        s.pixels.insert(s.pixels.end(), b.row(y), b.row(y) + s.width);
    return s;
}

// Compares pixel for pixel and names the first pixel that differs.
::testing::AssertionResult same_sheet(const Sheet& expected, const Sheet& actual)
{
    if (expected.width != actual.width || expected.height != actual.height)
        return ::testing::AssertionFailure() << "size " << actual.width << " x " << actual.height << ", expected "
                                             << expected.width << " x " << expected.height;
    if (expected.file_name != actual.file_name)
        return ::testing::AssertionFailure() << "file name " << actual.file_name << ", expected " << expected.file_name;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i)
        if (expected.pixels[i] != actual.pixels[i])
            return ::testing::AssertionFailure()
                   << "pixel " << i % expected.width << ", " << i / expected.width << " is " << std::hex
                   << actual.pixels[i] << ", expected " << expected.pixels[i];
    return ::testing::AssertionSuccess();
}

// The 640 x 640 edit sheet e.bmp, a smaller sheet small.bmp to load, and a
// 2 x 2 chip selection that differs from the edit sheet.
struct Rig : ::testing::Test, test::SheetRig {
    Rig()
    {
        test::write_solid_bmp(p.work_dir.file("small.bmp"), 400, 300, 0x405060);
        show_material_from(3, 4);
        select(0, 0, 1, 1);
    }

    // The edit view shows the sheet's chip (c, r) at view chip (c, r) (not scrolled).
    void expect_view_shows_sheet()
    {
        for (auto [c, r] : {std::pair{0, 0}, {1, 1}, {4, 2}, {10, 8}})
            EXPECT_EQ(p.form.pixel(test::edit_view_x(c, 20), test::view_y(r, 20)),
                      state.edit_bitmap.pixel(32 * c + 20, 32 * r + 20) & 0xFFFFFFu)
                << "view chip " << c << ", " << r;
    }
};

TEST_F(Rig, EachKindOfStepIsUndoneAndRedonePixelForPixel)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        Flow flow;  // of the undo and the redo
    };
    const Case cases[] = {
        {"stroke",
         [&] {
             stroke({{1, 1}, {2, 1}, {2, 3}});
         },
         Flow::Continue},
        {"NEW", [&] { run("NEW"); }, Flow::Continue},
        {"COP", [&] { run("COP"); }, Flow::Continue},
        {"RDL of a smaller sheet",
         [&] {
             state.dialog_file_name = p.work_dir.file("small.bmp");
             run("RDL");
         },
         Flow::ReenterLoop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sheet before = snapshot(state);
        c.make();
        const Sheet after = snapshot(state);
        ASSERT_FALSE(same_sheet(before, after)) << "the step changed nothing";

        EXPECT_EQ(run("UND"), c.flow);
        EXPECT_TRUE(same_sheet(before, snapshot(state)));
        expect_view_shows_sheet();
        EXPECT_EQ(state.hscroll1->maximum(), 9) << "the scroll range follows the sheet back";
        EXPECT_EQ(run("RED"), c.flow);
        EXPECT_TRUE(same_sheet(after, snapshot(state)));
        expect_view_shows_sheet();
        EXPECT_EQ(run("UND"), c.flow);  // for the next case
    }
    EXPECT_EQ(state.edit_file_name, p.work_dir.file("e.bmp"));
}

TEST_F(Rig, UndoingALoadBringsBackTheNameThatSaveWritesTo)
{
    state.dialog_file_name = p.work_dir.file("small.bmp");
    run("RDL");
    ASSERT_EQ(state.hscroll1->maximum(), 2);  // 400 / 32 - 11, away from zero
    ASSERT_EQ(run("UND"), Flow::ReenterLoop);
    EXPECT_EQ(state.edit_file_name, p.work_dir.file("e.bmp"));
    EXPECT_EQ(state.edit_sheet_width, 640);
    EXPECT_EQ(state.hscroll1->maximum(), 9);
    // The save dialog proposes the old file again.
    p.dialogs().answer_cancel();
    p.form.post_event("BUTTON89_ON");
    p.pass();
    ASSERT_EQ(p.dialogs().calls.size(), 1u);
    EXPECT_EQ(p.dialogs().calls[0].proposed_name, "e.bmp");
}

TEST_F(Rig, AStrokeOverManyPassesIsOneStep)
{
    select(0, 0, 2, 1);
    const Sheet before = snapshot(state);
    // Back and forth, over chips it already painted, and partly beyond the view's edge.
    std::vector<std::pair<int, int>> path;
    for (int i = 0; i < 10; ++i)
        path.push_back({i, i / 2});
    for (int i = 10; i >= 0; --i)
        path.push_back({i, 5});
    for (int i = 0; i < 5; ++i)
        path.push_back({3, 3});
    stroke(path);
    ASSERT_EQ(state.edit_history.steps().size(), 1u);
    EXPECT_EQ(state.edit_history.steps()[0].kind, StepKind::Stroke);

    run("UND");
    EXPECT_TRUE(same_sheet(before, snapshot(state)));
    EXPECT_FALSE(state.edit_history.can_undo());

    // A press that pastes what is already there changes nothing and is no step.
    run("RED");
    pass_at(3, 3, true);
    pass_at(3, 3, false);
    EXPECT_EQ(state.edit_history.steps().size(), 1u);
    EXPECT_FALSE(state.edit_history.can_redo());
}

TEST_F(Rig, ANewStepAfterAnUndoDropsWhatCouldHaveBeenRedone)
{
    stroke({{0, 0}});
    stroke({{5, 5}});
    run("UND");
    ASSERT_TRUE(state.edit_history.can_redo());
    run("NEW");
    const Sheet cleared = snapshot(state);
    EXPECT_FALSE(state.edit_history.can_redo());
    run("RED");
    EXPECT_TRUE(same_sheet(cleared, snapshot(state)));
    // Undo goes back past the NEW to the first stroke.
    run("UND");
    EXPECT_EQ(state.edit_bitmap.pixel(5 * 32, 5 * 32), 0xFF203040u);
    EXPECT_EQ(state.edit_bitmap.pixel(0, 0), test::chip_colour(3, 4));
}

// The history on its own, on sheets of raw pixel values.
struct History : ::testing::Test {
    platform::Bitmap sheet;
    platform::Bitmap material;
    std::string name = "a.bmp";

    void SetUp() override
    {
        sheet.create_blank(1024, 1024);
        material.create_blank(352, 352);
        // Values whose top byte is not 0xFF must come back as they were.
        for (int y = 0; y < 352; ++y)
            for (int x = 0; x < 352; ++x)
                material.row(y)[x] = 0x01000000u * static_cast<std::uint32_t>(x % 7) + static_cast<std::uint32_t>(y);
        sheet.row(0)[0] = 0x00123456u;
    }

    // An 11 x 11 chip stroke at sheet chip (col, row), as one press.
    void stroke(editor::EditHistory& history, int col, int row)
    {
        paste(history, col * 32, row * 32);
        history.end_stroke(sheet);
    }
    // One paste of an 11 x 11 chip selection at sheet pixel (x, y).
    void paste(editor::EditHistory& history, int x, int y, int side = 352)
    {
        history.paint(sheet, x, y, side, side, [&](platform::Bitmap& s) {
            s.copy_rect(material, 0, 0, static_cast<float>(side), static_cast<float>(side), static_cast<float>(x),
                        static_cast<float>(y));
        });
    }
};

TEST_F(History, KeepsOnlyTheChipsAStrokeChangedAndRawValues)
{
    editor::EditHistory history;
    stroke(history, 0, 0);
    const std::size_t chips = 121 * 32 * 32 * sizeof(std::uint32_t);
    EXPECT_GE(history.bytes(), chips);
    EXPECT_LT(history.bytes(), chips + chips / 10);
    ASSERT_NE(history.undo(sheet, name), nullptr);
    EXPECT_EQ(sheet.row(0)[0], 0x00123456u);
    ASSERT_NE(history.redo(sheet, name), nullptr);
    EXPECT_EQ(sheet.row(40)[5], 0x05000028u);
}

TEST_F(History, PastTheBudgetTheOldestStepsGoFirst)
{
    // Room for two strokes of 11 x 11 chips, not three.
    const std::size_t stroke_bytes = 121 * 32 * 32 * sizeof(std::uint32_t);
    editor::EditHistory history(2 * stroke_bytes + stroke_bytes / 2);
    std::vector<std::uint64_t> positions{history.position()};
    for (int i = 0; i < 6; ++i) {
        stroke(history, i * 3, i);
        positions.push_back(history.position());
        EXPECT_LE(history.bytes(), history.budget());
    }
    EXPECT_EQ(history.undo_count(), 2u);
    ASSERT_NE(history.undo(sheet, name), nullptr);
    ASSERT_NE(history.undo(sheet, name), nullptr);
    EXPECT_EQ(history.undo(sheet, name), nullptr);
    // Back at the state after the fourth stroke: its chips are there, the fifth's are not.
    EXPECT_EQ(history.position(), positions[4]);
    EXPECT_EQ(sheet.row(3 * 32 + 40)[3 * 3 * 32 + 5], 0x05000028u);
    EXPECT_EQ(sheet.row(470)[700], 0xFFFFFFFFu);

    // A sheet larger than the whole budget is moved, not copied: it stays as
    // the latest step, and everything before it makes room.
    const std::uint32_t corner = sheet.row(0)[0];
    ASSERT_TRUE(history.take_sheet(StepKind::Clear, sheet, name));
    EXPECT_FALSE(sheet.holds_image());
    EXPECT_EQ(history.undo_count(), 1u);
    EXPECT_FALSE(history.can_redo());
    EXPECT_NE(history.position(), positions[4]);
    sheet.create_blank(64, 64);
    // Undone and redone it is still the latest step, whatever its size.
    ASSERT_NE(history.undo(sheet, name), nullptr);
    EXPECT_EQ(sheet.row(0)[0], corner);
    ASSERT_NE(history.redo(sheet, name), nullptr);
    EXPECT_EQ(sheet.width(), 64);
    ASSERT_NE(history.undo(sheet, name), nullptr);
    EXPECT_EQ(sheet.row(0)[0], corner);

    // The next step is the latest one: the large one gives way to it.
    stroke(history, 0, 0);
    EXPECT_LE(history.bytes(), history.budget());
    EXPECT_EQ(history.undo_count(), 1u);
}

TEST_F(History, AStrokeThatOutgrowsTheBudgetIsNoStep)
{
    const std::size_t stroke_bytes = 121 * 32 * 32 * sizeof(std::uint32_t);
    editor::EditHistory history(stroke_bytes + stroke_bytes / 2);
    stroke(history, 0, 0);
    ASSERT_TRUE(history.can_undo());
    // One press over two far apart places: more than the budget holds.
    paste(history, 0, 512);
    paste(history, 512, 512);
    EXPECT_LE(history.bytes(), history.budget());
    history.end_stroke(sheet);
    EXPECT_FALSE(history.can_undo());
    EXPECT_EQ(history.undo(sheet, name), nullptr);
    EXPECT_EQ(sheet.row(512)[512], material.row(0)[0]);
}

// Whoever follows the sheet reads the last change instead of the steps: each
// change of position says where it started and ended and what it touched.
TEST_F(History, TheLastChangeSaysWhatChangedAndBetweenWhichPositions)
{
    using editor::LastChange;
    using platform::PixelRect;
    auto expect = [](const editor::EditHistory& h, std::uint64_t from, StepKind kind, bool undone, bool whole,
                     const std::vector<PixelRect>& areas) {
        const LastChange& c = h.last_change();
        EXPECT_EQ(c.from, from);
        EXPECT_EQ(c.to, h.position());
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.undone, undone);
        EXPECT_EQ(c.whole_sheet, whole);
        EXPECT_EQ(c.areas, areas);
    };
    editor::EditHistory history;
    const std::uint64_t start = history.position();
    {
        SCOPED_TRACE("a stroke of one chip, pasted twice");
        paste(history, 64, 32, 32);
        paste(history, 64, 32, 32);
        history.end_stroke(sheet);
        expect(history, start, StepKind::Stroke, false, false, {{64, 32, 32, 32}});
    }
    const std::uint64_t stroked = history.position();
    {
        SCOPED_TRACE("an area, clipped to the sheet");
        history.change(StepKind::CopyAll, sheet, 0, 0, 2000, 100, [](platform::Bitmap&) {});
        expect(history, stroked, StepKind::CopyAll, false, false, {{0, 0, 1024, 100}});
    }
    const std::uint64_t copied = history.position();
    {
        SCOPED_TRACE("undo, then redo");
        ASSERT_NE(history.undo(sheet, name), nullptr);
        expect(history, copied, StepKind::CopyAll, true, false, {{0, 0, 1024, 100}});
        ASSERT_NE(history.redo(sheet, name), nullptr);
        expect(history, stroked, StepKind::CopyAll, false, false, {{0, 0, 1024, 100}});
    }
    {
        SCOPED_TRACE("the whole sheet taken, and given back");
        ASSERT_TRUE(history.take_sheet(StepKind::Clear, sheet, name));
        expect(history, copied, StepKind::Clear, false, true, {});
        sheet.create_blank(1024, 1024);
        const std::uint64_t cleared = history.position();
        ASSERT_NE(history.undo(sheet, name), nullptr);
        expect(history, cleared, StepKind::Clear, true, true, {});
    }
    {
        SCOPED_TRACE("emptied: the sheet stays as it is");
        const std::uint64_t here = history.position();
        history.clear();
        expect(history, here, StepKind::Stroke, false, false, {});
    }
    {
        SCOPED_TRACE("a change too large to keep still moves the position, over the whole sheet");
        editor::EditHistory small(1024);
        const std::uint64_t before = small.position();
        small.change(StepKind::CopyAll, sheet, 0, 0, sheet.width(), sheet.height(), [](platform::Bitmap&) {});
        EXPECT_NE(small.position(), before);
        expect(small, before, StepKind::CopyAll, false, true, {});
    }
}

}  // namespace
