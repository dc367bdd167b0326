#include <gtest/gtest.h>

#include "render/view_geometry.h"

namespace {

using render::View;
using render::Views;
using render::Zoom;

constexpr float chip = 32;

// For a client size and the edit view's zoom: where the views stand, how many
// chips the edit view shows, and the edit view chip under a client point.
TEST(ViewGeometry, WindowSizesAndZoomsToChipsShownAndTheChipUnderAPoint)
{
    const struct Case {
        int width, height;
        Zoom zoom;
        float across, down;  // edit view chips shown
        float material_left, material_across;
        float x, y;      // a client point
        float col, row;  // the edit view chip under it
    } cases[] = {
        // The default window: 11 x 11 chips in each view, and below it too.
        {798, 454, {1, 1}, 11, 11, 400, 11, 8, 8, 0, 0},
        {798, 454, {1, 1}, 11, 11, 400, 11, 359, 359, 10, 10},
        {798, 454, {1, 1}, 11, 11, 400, 11, 7, 360, -1, 11},
        {400, 300, {1, 1}, 11, 11, 400, 11, 40, 40, 1, 1},
        // Short of a whole chip more, nothing grows.
        {829, 485, {1, 1}, 11, 11, 400, 11, 8, 8, 0, 0},
        // One chip more each way: the edit view takes it, both grow down.
        {830, 486, {1, 1}, 12, 12, 432, 11, 360, 360, 11, 11},
        // Five chips more across: four to the edit view, one to the material view.
        {958, 454, {1, 1}, 15, 11, 528, 12, 487, 8, 14, 0},
        // A maximised window on a 1600 x 1000 screen.
        {1600, 981, {1, 1}, 31, 27, 1040, 16, 999, 871, 30, 26},
        // Zoomed in: fewer, larger chips; a last chip shown in part.
        {798, 454, {2, 1}, 5.5, 5.5, 400, 11, 8 + 64 * 5, 8 + 63, 5, 0},
        {798, 454, {3, 1}, 352.0f / 96, 352.0f / 96, 400, 11, 8 + 95, 8 + 96, 0, 1},
        {1600, 981, {8, 1}, 992.0f / 256, 864.0f / 256, 1040, 16, 8 + 256 * 3 + 10, 8, 3, 0},
        // Zoomed out: four times the chips, eight pixels each.
        {798, 454, {1, 4}, 44, 44, 400, 11, 8 + 8 * 43 + 7, 8 + 8, 43, 1},
        {798, 454, {1, 2}, 22, 22, 400, 11, 23, 24, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.zoom.times << "/" << c.zoom.parts
                                        << ", point " << c.x << ", " << c.y);
        Views views;
        views.edit.zoom = c.zoom;
        render::lay_out_views(views, c.width, c.height);
        const View& edit = views.edit;
        EXPECT_EQ(edit.left, 8);
        EXPECT_EQ(edit.top, 8);
        EXPECT_FLOAT_EQ(edit.chips_across(chip), c.across);
        EXPECT_FLOAT_EQ(edit.chips_down(chip), c.down);
        EXPECT_EQ(views.material.left, c.material_left);
        EXPECT_EQ(views.material.chips_across(chip), c.material_across);
        EXPECT_EQ(views.material.height, edit.height);
        // Everything of the layout fits the client area.
        EXPECT_LE(views.material.row_strip_outer(), std::max(c.width, 798) - 10);
        EXPECT_LE(edit.column_strip_bottom() + 52, std::max(c.height, 454));
        EXPECT_EQ(edit.column_at(c.x, chip), c.col);
        EXPECT_EQ(edit.row_at(c.y, chip), c.row);
    }
}

TEST(ViewGeometry, RulersNumberEveryChipWhileTheCellsAreWideEnough)
{
    const struct {
        Zoom zoom;
        float chip;
        float step;
    } cases[] = {{{1, 1}, 32, 1}, {{1, 2}, 32, 1}, {{1, 4}, 32, 2}, {{8, 1}, 32, 1}, {{1, 1}, 4, 4}, {{1, 1}, 5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom.times << "/" << c.zoom.parts << " of " << c.chip);
        View view;
        view.zoom = c.zoom;
        EXPECT_EQ(view.label_step(c.chip), c.step);
    }
}

// Steps in stop at 8x; steps out below 1x only while the sheet does not
// fit; a chip size that would make a cell a fraction of a pixel skips it.
TEST(ViewGeometry, ZoomStepsInAndOut)
{
    const struct {
        Zoom from;
        int direction;
        float chip, sheet_width, sheet_height;
        Zoom to;
    } cases[] = {
        {{1, 1}, 1, 32, 512, 512, {2, 1}},      {{4, 1}, 1, 32, 512, 512, {6, 1}},
        {{8, 1}, 1, 32, 512, 512, {8, 1}},      {{2, 1}, -1, 32, 512, 512, {1, 1}},
        {{1, 1}, -1, 32, 512, 512, {1, 2}},  // 16 chips do not fit 11
        {{1, 2}, -1, 32, 512, 512, {1, 2}},  // they fit 22
        {{1, 2}, -1, 32, 768, 512, {1, 4}},  // 24 do not
        {{1, 1}, -1, 32, 352, 352, {1, 1}},  // the whole sheet shows at 1x
        {{1, 1}, -1, 32, 353, 100, {1, 2}},  // all but a pixel column
        {{1, 4}, -1, 32, 99999, 99999, {1, 4}}, {{1, 1}, -1, 6, 99999, 99999, {1, 2}},
        {{1, 2}, -1, 6, 99999, 99999, {1, 2}},  // 1.5 pixels a chip
        {{1, 1}, -1, 5, 99999, 99999, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.times << "/" << c.from.parts << " by " << c.direction << ", chip "
                                        << c.chip << ", sheet " << c.sheet_width << " x " << c.sheet_height);
        View view;
        view.left = 8;
        view.zoom = c.from;
        EXPECT_EQ(render::next_zoom(view, c.direction, c.chip, c.sheet_width, c.sheet_height), c.to);
    }
}

}  // namespace
