/*
 * Each test starts a whole program, sets scroll or drag fields in its state by hand, calls a
 * redraw function and reads the window's pixels back. Together they cover the ruler strips and
 * their numbers, the inverted selection frame and the area past a small sheet's edge. Nothing runs
 * between a state change and the explicit redraw, so a changed pixel comes from that redraw alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/view_rendering.h"
#include "support/program.h"
#include "support/view_points.h"

namespace {

// Colours read from the form carry no alpha byte, so sheet colours are masked with 0xFFFFFF before
// they are compared.
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t white = 0xFFFFFF;

class ViewRendering : public ::testing::Test {
protected:
    void SetUp() override { program.start(); }
    std::uint32_t at(int x, int y) const { return program.form.pixel(x, y); }

    // The pixels of edit column ruler cell i.
    std::vector<std::uint32_t> column_cell(int i) const
    {
        // Cell i covers 13 by 17 pixels and starts one pixel right of its chip boundary: cell 1
        // spans x 41 to 53. All cells are read in the same order, so two vectors are equal exactly
        // when the cells look alike.
        std::vector<std::uint32_t> cell;
        for (int y = 376; y <= 392; ++y)
            for (int x = 9 + 32 * i; x <= 21 + 32 * i; ++x)
                cell.push_back(at(x, y));
        return cell;
    }

    test::Program program;
};

TEST(RulerLabel, KeepsTheLastTwoCharactersAfterTheSignPosition)
{
    // A non-negative number has a blank in the sign position: 9 gives " 9", while 107 keeps only
    // "07". The sign is lost once two digits follow it, so -12 reads "12".
    const struct {
        float n;
        const char* label;
    } cases[] = {{0, " 0"}, {9, " 9"}, {10, "10"}, {99, "99"}, {100, "00"}, {107, "07"}, {-1, "-1"}, {-12, "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(render::ruler_label(c.n), c.label);
    }
}

TEST_F(ViewRendering, RulerStripsHaveBordersAndATickOnEveryChipBoundary)
{
    // Border lines below and beside each view.
    for (int x : {8, 100, 360})
        EXPECT_EQ(at(x, 396), black) << x;
    for (int y : {8, 100, 360})
        EXPECT_EQ(at(396, y), black) << y;
    EXPECT_EQ(at(400, 396), black);
    EXPECT_EQ(at(752, 396), black);
    EXPECT_EQ(at(788, 8), black);
    EXPECT_EQ(at(788, 360), black);

    // Eleven chips have twelve boundaries; i = 11 is the closing edge of the last chip.
    for (int i = 0; i <= 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(at(test::edit_view_x(i), 394), black);
        EXPECT_EQ(at(377, test::view_y(i)), black);
        EXPECT_EQ(at(test::material_view_x(i), 394), black);
        EXPECT_EQ(at(769, test::view_y(i)), black);
    }
    // Between the ticks and the number cells the strips are white.
    EXPECT_EQ(at(30, 394), white);
    EXPECT_EQ(at(395, 30), white);
    EXPECT_EQ(at(420, 394), white);
    EXPECT_EQ(at(787, 30), white);
    // Outside the strips the window keeps its background.
    EXPECT_EQ(at(4, 380), 0xC0C0C0u);
}

TEST_F(ViewRendering, NumbersShowTheSheetChipOfEachViewColumn)
{
    // The first cell shows " 0": some glyph pixels, nothing outside the cell.
    const auto zero = column_cell(0);
    EXPECT_NE(std::count(zero.begin(), zero.end(), black), 0);

    // Scrolled to column 95 the ruler reads 95 ... 99, 00 ... 05; each cell is
    // redrawn, not painted over.
    program.state.edit_scroll_x = 95;
    render::redraw_edit_view(program.state);
    std::vector<std::vector<std::uint32_t>> at_95;
    for (int i = 0; i <= 10; ++i)
        at_95.push_back(column_cell(i));
    // Scrolling to 95 + i brings the column that stood in cell i to cell 0, so column 100 is
    // compared in cell 5 and then in cell 0. Leftovers of an earlier number would make the two
    // differ, and no glyph shapes need to be known here.
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        program.state.edit_scroll_x = static_cast<std::int16_t>(95 + i);
        render::redraw_edit_view(program.state);
        EXPECT_EQ(column_cell(0), at_95[static_cast<std::size_t>(i)]);
    }
    // Without this check, cells that all looked the same would satisfy the loop above.
    EXPECT_NE(at_95[4], at_95[5]);  // "99" then "00"
}

TEST_F(ViewRendering, EditRulersAreRedrawnOnlyWhenTheScrollPositionChanged)
{
    program.form.fill_box(9, 376, 21, 392, 5);  // a red mark in cell 0
    // The scroll position is still the one the rulers were drawn for, so the mark has to survive
    // this redraw.
    render::redraw_edit_view(program.state);
    EXPECT_EQ(at(15, 380), 0xFF0000u);
    program.state.edit_scroll_x = 1;
    render::redraw_edit_view(program.state);
    EXPECT_NE(at(15, 380), 0xFF0000u);
    EXPECT_EQ(program.state.edit_ruler_x, 1);
}

TEST_F(ViewRendering, SelectionFrameIsTwoInvertedOutlinesInsideTheSelectedChips)
{
    // The corners follow from the sorted chips. Columns 3 to 7 give x from 400 + 3 * 32 = 496 to
    // 400 + 8 * 32 - 1 = 655; rows 2 to 5 give y from 72 to 199. The last two cases drag between
    // the same columns and rows in opposite directions.
    const struct {
        float start_col, start_row, end_col, end_row;
        int x1, y1, x2, y2;
    } cases[] = {
        {0, 0, 0, 0, 400, 8, 431, 39},
        {7, 2, 3, 5, 496, 72, 655, 199},
        {3, 5, 7, 2, 496, 72, 655, 199},
    };
    for (const auto& c : cases) {
        // The last two cases share x1, so the start column is added to tell them apart: 503 and
        // 499.
        SCOPED_TRACE(c.x1 + c.start_col);
        auto& s = program.state;
        s.drag_start_col = c.start_col;
        s.drag_start_row = c.start_row;
        s.drag_end_col = c.end_col;
        s.drag_end_row = c.end_row;
        render::redraw_material_view(s);
        // Inverting a pixel twice restores it, so a second frame laid over the first would wipe it
        // out.
        render::redraw_material_view(s);  // twice in a row still shows one frame
        EXPECT_EQ(s.sel_left, std::min(c.start_col, c.end_col));
        EXPECT_EQ(s.sel_right, std::max(c.start_col, c.end_col));
        EXPECT_EQ(s.sel_top, std::min(c.start_row, c.end_row));
        EXPECT_EQ(s.sel_bottom, std::max(c.start_row, c.end_row));
        // Outer and inner corners inverted (white sheet -> black), inside and
        // outside untouched.
        for (auto [x, y] : {std::pair{c.x1, c.y1},
                            {c.x2, c.y2},
                            {c.x1 + 1, c.y1 + 1},
                            {c.x2 - 1, c.y2 - 1},
                            {(c.x1 + c.x2) / 2, c.y1},
                            {c.x1, (c.y1 + c.y2) / 2}})
            EXPECT_EQ(at(x, y), black) << x << "," << y;
        // The frame is two pixels thick, so x1 + 2 is the first column inside it and x2 + 1 the
        // first one outside.
        for (auto [x, y] : {std::pair{c.x1 + 2, c.y1 + 2}, {c.x2 - 2, c.y2 - 2}, {c.x2 + 1, c.y2}})
            EXPECT_EQ(at(x, y), white) << x << "," << y;
    }
}

TEST_F(ViewRendering, ViewsShowBlackBeyondASmallSheetsEdge)
{
    const std::string path = program.work_dir.file("small.bmp");
    // Neither side is a multiple of 32: the last pixel, (99, 69), lies in chip (3, 2), of which
    // only 4 by 6 pixels exist.
    test::write_chip_sheet_bmp(path, 100, 70);
    auto& s = program.state;
    s.material_bitmap.release();
    s.material_bitmap.load(path);
    s.edit_bitmap.release();
    s.edit_bitmap.load(path);
    render::redraw_material_view(s);
    render::redraw_edit_view(s);

    EXPECT_EQ(at(400 + 99, 8 + 69), test::chip_colour(3, 2) & 0xFFFFFF);
    EXPECT_EQ(at(400 + 100, 8 + 10), black);
    EXPECT_EQ(at(400 + 50, 8 + 70), black);
    EXPECT_EQ(at(8 + 99, 8 + 69), test::chip_colour(3, 2) & 0xFFFFFF);
    EXPECT_EQ(at(8 + 351, 8 + 351), black);
}

}  // namespace
