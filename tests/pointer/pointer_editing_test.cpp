#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QMessageBox>
#include <QMetaObject>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/main_loop.h"
#include "support/modal_driver.h"
#include "support/program.h"
#include "support/view_points.h"

namespace {

using Pixel = std::pair<int, int>;

constexpr std::uint32_t white = 0xFFFFFF;

// A started program showing a chip sheet as its material; the edit sheet is
// blank white.
struct PointerFixture : ::testing::Test {
    test::Program p;

    void SetUp() override
    {
        const std::string material = p.work_dir.file("material.bmp");
        test::write_chip_sheet_bmp(material, 512, 512);
        p.start();
        p.state.material_bitmap.release();
        p.state.material_bitmap.load(material);
        editor::enter_main_loop(p.state);
    }

    void at(int x, int y, bool left_down) { p.pass_with_pointer(x, y, left_down); }

    // The chips of the edit sheet's top-left 11 x 11 that are no longer white.
    std::set<Pixel> stamped_chips() const
    {
        std::set<Pixel> chips;
        for (int row = 0; row < 11; ++row)
            for (int col = 0; col < 11; ++col)
                if ((p.state.edit_bitmap.pixel(32 * col + 10, 32 * row + 10) & 0xFFFFFF) != white)
                    chips.insert({col, row});
        return chips;
    }

    // Client pixels of the edit view and the space around it.
    std::vector<std::uint32_t> snapshot() const
    {
        std::vector<std::uint32_t> image;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                image.push_back(p.form.pixel(x, y) & 0xFFFFFF);
        return image;
    }
};

std::uint32_t rgb(std::uint32_t argb) { return argb & 0xFFFFFF; }

// Pixels that differ between two snapshots, each of which must be inverted.
std::set<Pixel> inverted(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after)
{
    std::set<Pixel> changed;
    for (int i = 0; i < static_cast<int>(before.size()); ++i) {
        if (before[i] == after[i])
            continue;
        EXPECT_EQ(before[i] ^ 0xFFFFFFu, after[i]) << "pixel " << i % 400 << "," << i / 400;
        changed.insert({i % 400, i / 400});
    }
    return changed;
}

void add_outline(std::set<Pixel>& pixels, int x1, int y1, int x2, int y2)
{
    for (int x = x1; x <= x2; ++x) {
        pixels.insert({x, y1});
        pixels.insert({x, y2});
    }
    for (int y = y1; y <= y2; ++y) {
        pixels.insert({x1, y});
        pixels.insert({x2, y});
    }
}

// The hover frame: outer outline and the one inside it.
std::set<Pixel> hover_frame(int x1, int y1, int x2, int y2)
{
    std::set<Pixel> pixels;
    add_outline(pixels, x1, y1, x2, y2);
    add_outline(pixels, x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    return pixels;
}

TEST_F(PointerFixture, HoverFrameAtTheEdgesOfTheEditView)
{
    struct Case {
        int x, y;
        float col, row;
        bool drawn;
    };
    const Case cases[] = {
        {7, 100, -1, 2, false}, {8, 100, 0, 2, true}, {359, 100, 10, 2, true}, {360, 100, 11, 2, false},
        {100, 7, 2, -1, false}, {100, 8, 2, 0, true}, {100, 359, 2, 10, true}, {100, 360, 2, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer at " << c.x << "," << c.y);
        at(380, 380, false);  // over neither view: no frame
        const auto before = snapshot();
        at(c.x, c.y, false);
        EXPECT_EQ(p.state.hover_col, c.col);
        EXPECT_EQ(p.state.hover_row, c.row);
        const int left = test::edit_view_x(static_cast<int>(c.col));
        const int top = test::view_y(static_cast<int>(c.row));
        const std::set<Pixel> expected = c.drawn ? hover_frame(left, top, left + 31, top + 31) : std::set<Pixel>{};
        EXPECT_EQ(inverted(before, snapshot()), expected);
    }
}

// A dialog keeps the window from seeing the pointer move. Whatever it did
// meanwhile, the pass after the dialog frames the chip under the pointer
// where it is now, or none once it is outside the window.
TEST_F(PointerFixture, AfterADialogTheHoverFrameIsWhereThePointerIsNow)
{
    struct Case {
        const char* what;
        const char* command;  // asks in a dialog, which the user answers
        QPoint before, after;
    };
    const Case cases[] = {
        {"a new sheet, the pointer out of the window", "KNW", {100, 100}, {-40, 100}},
        {"a new sheet, the pointer to another chip", "KNW", {100, 100}, {200, 250}},
        {"a new sheet, the pointer in from beside the views", "KNW", {380, 380}, {60, 300}},
        {"no to the exit question, the pointer to another chip", "END", {300, 40}, {50, 340}},
    };
    const auto frame_at = [](QPoint at) {
        if (at.x() < 8 || at.x() >= 360 || at.y() < 8 || at.y() >= 360)
            return std::set<Pixel>{};
        const int left = test::edit_view_x((at.x() - 8) / 32);
        const int top = test::view_y((at.y() - 8) / 32);
        return hover_frame(left, top, left + 31, top + 31);
    };
    p.dialogs().enabled = false;
    at(380, 380, false);
    const auto unframed = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at(c.before.x(), c.before.y(), false);
        ASSERT_EQ(inverted(unframed, snapshot()), frame_at(c.before));
        QWidget* const window = p.form.widget();
        test::ModalDriver driver({[&](QWidget* dialog) {
            // The move reaches the toolkit while the dialog is up, which
            // keeps it from the window.
            QCursor::setPos(window->mapToGlobal(c.after));
            QCoreApplication::processEvents();
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                QMetaObject::invokeMethod(box->button(QMessageBox::No), "click", Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }});
        p.dispatch(c.command);
        ASSERT_TRUE(driver.finished());
        p.pass();
        EXPECT_EQ(inverted(unframed, snapshot()), frame_at(c.after));
    }
}

TEST_F(PointerFixture, MaterialColumnUnderThePointer)
{
    struct Case {
        int x;
        float col;
        bool starts_drag;
    };
    const Case cases[] = {{399, -1, false}, {400, 0, true}, {751, 10, true}, {752, 11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer at x " << c.x);
        at(c.x, 100, true);
        EXPECT_EQ(p.state.material_hover_col, c.col);
        EXPECT_EQ(p.state.dragging, c.starts_drag ? 1 : 0);
        if (c.starts_drag) {
            EXPECT_EQ(p.state.drag_start_col, c.col);
            EXPECT_EQ(p.state.drag_end_col, c.col);
            EXPECT_EQ(p.state.drag_end_row, 2);
        }
        at(c.x, 100, false);
        EXPECT_EQ(p.state.dragging, 0);
    }
}

TEST_F(PointerFixture, DragSelectsTheSameRectangleInEitherDirection)
{
    struct Case {
        int from_col, from_row, to_col, to_row;
    };
    const Case cases[] = {{7, 2, 3, 5}, {3, 5, 7, 2}, {3, 2, 7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag from " << c.from_col << "," << c.from_row);
        at(test::material_view_x(c.from_col, 16), test::view_y(c.from_row, 16), true);
        at(test::material_view_x(c.to_col, 5), test::view_y(c.to_row, 5), true);
        at(380, 380, false);
        EXPECT_EQ(p.state.sel_left, 3);
        EXPECT_EQ(p.state.sel_right, 7);
        EXPECT_EQ(p.state.sel_top, 2);
        EXPECT_EQ(p.state.sel_bottom, 5);
        // Material view unscrolled: screen (x, y) shows sheet chip ((x - 400) / 32, (y - 8) / 32).
        const auto shown = [](int x, int y) { return rgb(test::chip_colour((x - 400) / 32, (y - 8) / 32)); };
        for (const Pixel& corner :
             {Pixel{496, 72}, Pixel{655, 199}, Pixel{497, 73}, Pixel{654, 198}, Pixel{560, 72}, Pixel{496, 150}}) {
            SCOPED_TRACE(testing::Message() << "frame pixel " << corner.first << "," << corner.second);
            EXPECT_EQ(p.form.pixel(corner.first, corner.second), shown(corner.first, corner.second) ^ white);
        }
        for (const Pixel& plain :
             {Pixel{495, 72}, Pixel{656, 199}, Pixel{498, 74}, Pixel{653, 197}, Pixel{496, 71}, Pixel{655, 200}}) {
            SCOPED_TRACE(testing::Message() << "plain pixel " << plain.first << "," << plain.second);
            EXPECT_EQ(p.form.pixel(plain.first, plain.second), shown(plain.first, plain.second));
        }
    }
}

TEST_F(PointerFixture, PasteBeforeAnyDragCopiesTheChipAtTheMaterialScrollPosition)
{
    p.state.material_scroll_x = 2;
    p.state.material_scroll_y = 1;
    at(test::edit_view_x(4, 16), test::view_y(3, 16), true);
    const platform::Bitmap& sheet = p.state.edit_bitmap;
    EXPECT_EQ(rgb(sheet.pixel(128, 96)), rgb(test::chip_colour(2, 1)));
    EXPECT_EQ(rgb(sheet.pixel(159, 127)), rgb(test::chip_colour(2, 1)));
    EXPECT_EQ(rgb(sheet.pixel(127, 96)), white);
    EXPECT_EQ(rgb(sheet.pixel(160, 96)), white);
    EXPECT_EQ(rgb(sheet.pixel(128, 128)), white);
    // Shown at once, and the redraw after the paste has wiped the hover frame.
    EXPECT_EQ(p.form.pixel(136, 104), rgb(test::chip_colour(2, 1)));
    EXPECT_EQ(p.form.pixel(137, 105), rgb(test::chip_colour(2, 1)));
}

TEST_F(PointerFixture, PasteReplacesPixelsAlphaIncluded)
{
    // Chip (0, 0) fades from fully transparent to opaque across its width,
    // chip (1, 0) is opaque.
    QImage material(64, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            material.setPixel(x, y, (x < 32 ? static_cast<std::uint32_t>(x * 8 + 7) << 24 : 0xFF000000u) | 0x3060C0u);
    const std::string path = p.work_dir.file("faded.png");
    ASSERT_TRUE(material.save(QString::fromStdString(path)));
    p.state.material_bitmap.release();
    p.state.material_bitmap.load(path);

    // The opaque chip first, then the transparent one over it: the result is
    // the transparent chip itself, not a blend of the two.
    p.state.material_scroll_x = 1;
    at(8 + 16, 8 + 16, true);
    at(380, 380, false);
    EXPECT_EQ(p.state.edit_bitmap.pixel(0, 0), 0xFF3060C0u);
    p.state.material_scroll_x = 0;
    at(8 + 16, 8 + 16, true);
    at(380, 380, false);
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(p.state.edit_bitmap.pixel(x, 5), material.pixel(x, 5)) << x;
    EXPECT_EQ(p.state.edit_bitmap.pixel(32, 5), 0xFFFFFFFFu);
    EXPECT_TRUE(p.state.edit_bitmap.has_transparent_pixel());
}

TEST_F(PointerFixture, WideSelectionNearTheRightEdgeIsFramedCutButPastedWhole)
{
    at(400 + 16, 24, true);           // material chip (0, 0)
    at(400 + 3 * 32 + 16, 24, true);  // to (3, 0)
    at(380, 380, false);
    ASSERT_EQ(p.state.sel_right - p.state.sel_left, 3);

    const auto before = snapshot();
    at(8 + 9 * 32 + 16, 24, false);  // edit view chip (9, 0)
    EXPECT_EQ(p.state.frame_span_x, 1);
    EXPECT_EQ(p.state.frame_span_y, 0);
    EXPECT_EQ(inverted(before, snapshot()), hover_frame(296, 8, 359, 39));

    at(8 + 9 * 32 + 16, 24, true);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "sheet column " << 9 + i);
        EXPECT_EQ(rgb(p.state.edit_bitmap.pixel(288 + 32 * i + 16, 16)), rgb(test::chip_colour(i, 0)));
    }
    EXPECT_EQ(rgb(p.state.edit_bitmap.pixel(416, 16)), white);

    // The columns beyond the view show once it is scrolled right.
    at(380, 380, false);
    p.state.edit_scroll_x = 2;
    p.pass();
    EXPECT_EQ(p.form.pixel(8 + 10 * 32 + 16, 24), rgb(test::chip_colour(3, 0)));
}

TEST_F(PointerFixture, ChipPartlyInsideANarrowSheetIsValidAndPastesOnlyWhatFits)
{
    p.state.edit_bitmap.release();
    p.state.edit_bitmap.create_blank(200, 512);
    editor::enter_main_loop(p.state);

    struct Case {
        int col;
        bool valid;
    };
    for (const Case& c : {Case{6, true}, Case{7, false}}) {
        SCOPED_TRACE(testing::Message() << "edit view column " << c.col);
        at(380, 380, false);
        const auto before = snapshot();
        at(test::edit_view_x(c.col, 16), 24, false);
        const int left = test::edit_view_x(c.col);
        EXPECT_EQ(inverted(before, snapshot()), c.valid ? hover_frame(left, 8, left + 31, 39) : std::set<Pixel>{});
    }

    at(test::edit_view_x(7, 16), 24, true);  // not valid: no paste
    at(test::edit_view_x(6, 16), 24, true);
    at(380, 380, false);
    const platform::Bitmap& sheet = p.state.edit_bitmap;
    ASSERT_EQ(sheet.width(), 200);
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const bool pasted = x >= 192 && y < 32;
            const std::uint32_t want = pasted ? rgb(test::chip_colour(0, 0)) : white;
            if (rgb(sheet.pixel(x, y)) != want) {
                ADD_FAILURE() << "sheet pixel " << x << "," << y;
                return;
            }
        }
    }
}

TEST_F(PointerFixture, DragOntoTheEditViewKeepsItsEndAndPastes)
{
    at(400 + 2 * 32 + 16, 8 + 32 + 16, true);  // material chip (2, 1)
    at(400 + 4 * 32 + 16, 8 + 96 + 16, true);  // to (4, 3)
    // Onto edit view chip (0, 0), still held, round the window's top edge:
    // the stroke enters the edit view there.
    at(400 + 4 * 32 + 16, -50, true);
    at(8 + 16, -50, true);
    at(8 + 16, 8 + 16, true);
    EXPECT_EQ(p.state.dragging, 1);
    EXPECT_EQ(p.state.drag_end_col, 4);
    EXPECT_EQ(p.state.drag_end_row, 3);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(testing::Message() << "pasted chip " << col << "," << row);
            EXPECT_EQ(rgb(p.state.edit_bitmap.pixel(32 * col + 10, 32 * row + 10)),
                      rgb(test::chip_colour(2 + col, 1 + row)));
        }
    EXPECT_EQ(rgb(p.state.edit_bitmap.pixel(96, 0)), white);

    // Released between the views: the drag ends; the selection stays.
    at(380, 200, false);
    EXPECT_EQ(p.state.dragging, 0);
    EXPECT_EQ(p.state.sel_left, 2);
    EXPECT_EQ(p.state.sel_bottom, 3);

    // Pressed over the edit view and moved onto the material view: a new drag
    // starts at the first material chip reached.
    at(8 + 5 * 32 + 16, 8 + 5 * 32 + 16, true);
    EXPECT_EQ(p.state.dragging, 0);
    at(400 + 6 * 32 + 16, 8 + 7 * 32 + 16, true);
    EXPECT_EQ(p.state.dragging, 1);
    EXPECT_EQ(p.state.drag_start_col, 6);
    EXPECT_EQ(p.state.drag_start_row, 7);
    EXPECT_EQ(p.state.sel_left, 6);
    EXPECT_EQ(p.state.sel_right, 6);
    at(400 + 6 * 32 + 16, 8 + 7 * 32 + 16, false);
    EXPECT_EQ(p.state.dragging, 0);
}

// Input that arrives during the pass's pause, after the pointer was sampled:
// a press stamps where it went down, however soon after a move.
TEST_F(PointerFixture, APressDuringThePauseStampsWhereItWentDown)
{
    const auto edit_chip = [](int col, int row) { return QPoint(test::edit_view_x(col, 16), test::view_y(row, 16)); };
    struct Case {
        const char* what;
        QPoint press;  // where the button goes down during the pause, the pointer sampled over chip (2, 2)
        bool release;  // and up again in the same pause: a tap
        std::set<Pixel> stamped;
    };
    const Case cases[] = {
        {"pressed where sampled", edit_chip(2, 2), false, {{2, 2}}},
        {"tapped where sampled", edit_chip(2, 2) + QPoint(9, -9), true, {{2, 2}}},
        {"pressed after a move to the material view", QPoint(500, 100), false, {}},
        {"pressed after a move to the next chip", edit_chip(3, 2), false, {{3, 2}}},
        {"tapped after a jump across the view", edit_chip(9, 7), true, {{9, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.state.edit_bitmap.clear_white();
        at(edit_chip(2, 2).x(), edit_chip(2, 2).y(), false);
        test::post_pointer(p.form, c.press.x(), c.press.y(), QEvent::MouseMove);
        test::post_pointer(p.form, c.press.x(), c.press.y(), QEvent::MouseButtonPress);
        if (c.release)
            test::post_pointer(p.form, c.press.x(), c.press.y(), QEvent::MouseButtonRelease);
        p.pass();
        EXPECT_EQ(stamped_chips(), c.stamped);
        // Held on or tapped, the next pass stamps nothing new.
        p.pass();
        EXPECT_EQ(stamped_chips(), c.stamped);
        EXPECT_EQ(p.form.left_button_down(), !c.release);
        test::post_pointer(p.form, c.press.x(), c.press.y(), QEvent::MouseButtonRelease);
        p.pass();
    }
}

// A stroke faster than the pointer's reports: each held move stamps every
// chip it crossed, in the edit view only.
TEST_F(PointerFixture, AStrokeStampsEveryChipItCrossed)
{
    const auto row_of = [](int row, int from, int to) {
        std::set<Pixel> chips;
        for (int col = from; col <= to; ++col)
            chips.insert({col, row});
        return chips;
    };
    struct Case {
        const char* what;
        std::vector<QPoint> held;  // pressed at the first, moved to the others in one pass
        std::set<Pixel> stamped;
    };
    const Case cases[] = {
        {"across the view in one move", {{8 + 16, 8 + 16}, {8 + 10 * 32 + 16, 8 + 16}}, row_of(0, 0, 10)},
        {"diagonally through the corners",
         {{8 + 1, 8 + 1}, {8 + 4 * 32 + 1, 8 + 4 * 32 + 1}},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"in from the material view: from where it entered",
         {{400 + 16, 8 + 3 * 32 + 16}, {8 + 7 * 32 + 16, 8 + 3 * 32 + 16}},
         row_of(3, 7, 10)},
        {"out of the window and back",
         {{8 + 16, 8 + 16}, {8 + 16, -100}, {8 + 5 * 32 + 16, -100}, {8 + 5 * 32 + 16, 8 + 16}},
         {{0, 0}, {5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.state.edit_bitmap.clear_white();
        at(c.held[0].x(), c.held[0].y(), false);
        for (const QPoint& held : c.held)
            test::send_pointer(p.form, held.x(), held.y(), true);
        p.pass();
        EXPECT_EQ(stamped_chips(), c.stamped);
        at(c.held.back().x(), c.held.back().y(), false);
        EXPECT_EQ(p.state.dragging, 0);
    }
    // The stroke across the view is one step to take back.
    EXPECT_EQ(p.state.edit_history.undo_count(), 4u);
}

TEST_F(PointerFixture, ATapInTheMaterialViewSelectsItsChip)
{
    at(400 + 5 * 32 + 16, 8 + 6 * 32 + 16, false);
    test::post_pointer(p.form, 400 + 5 * 32 + 16, 8 + 6 * 32 + 16, QEvent::MouseButtonPress);
    test::post_pointer(p.form, 400 + 5 * 32 + 16, 8 + 6 * 32 + 16, QEvent::MouseButtonRelease);
    p.pass();
    EXPECT_EQ(p.state.sel_left, 5);
    EXPECT_EQ(p.state.sel_top, 6);
    EXPECT_EQ(p.state.sel_right, 5);
    EXPECT_EQ(p.state.sel_bottom, 6);
    p.pass();
    EXPECT_EQ(p.state.dragging, 0);
}

}  // namespace
