// At a scale factor of 2 the views show every sheet pixel as a sharp 2 x 2
// block, the ruler numbers are drawn at the screen's resolution, and the
// controls keep their places, scaled. At scale factors between whole numbers
// a press lands on the chip under the pointer.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "harness.h"

using namespace e2e;

namespace {

// Chip (0, 0) of the edit sheet is a checkerboard of single pixels: any
// smoothing of the view would mix its two colours.
constexpr std::uint32_t checker_light = 0xF0E0D0, checker_dark = 0x302010;
std::optional<std::uint32_t> checker(int x, int y)
{
    if (x >= chip || y >= chip)
        return std::nullopt;
    return (x + y) % 2 == 0 ? checker_light : checker_dark;
}

struct Control {
    const char* name;
    QRect rect;  // client pixels at scale 1
};
const Control controls[] = {
    {"BUTTON89", {128, 416, 56, 24}},  {"BUTTON93", {696, 408, 96, 40}},  {"HSCROLL1", {8, 360, 352, 16}},
    {"VSCROLL1", {360, 8, 16, 352}},   {"HSCROLL2", {400, 360, 352, 16}}, {"VSCROLL2", {752, 8, 16, 352}},
    {"BUTTON118", {592, 416, 32, 24}}, {"BUTTON119", {512, 416, 32, 24}}, {"BUTTON1", {456, 416, 56, 24}},
    {"BUTTON2", {16, 416, 56, 24}},    {"EDIT2", {544, 416, 48, 24}},     {"BUTTON122", {72, 416, 56, 24}},
    {"BUTTON123", {624, 416, 56, 24}}, {"BUTTON9", {184, 416, 56, 24}},   {"GROUP1", {8, 400, 240, 48}},
    {"GROUP2", {448, 400, 240, 48}},
};

// The bounding box of what is not the window's grey inside area, in the
// client pixels of scale 1.
QRect ink_box(const QImage& shot, QRect area, int scale)
{
    const QRect device(area.topLeft() * scale, area.size() * scale);
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            if (rgb(shot, x, y) != silver) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (left > right)
        return {};
    return QRect(QPoint(left / scale, top / scale), QPoint(right / scale, bottom / scale));
}

bool in_outline(QPoint p, QRect box)
{
    return box.contains(p) &&
           (p.x() == box.left() || p.x() == box.right() || p.y() == box.top() || p.y() == box.bottom());
}

}  // namespace

TEST(HighDpi, ViewsShowSharpBlocksAndControlsKeepTheirLayout)
{
    XServer x({.screen = {1920, 1080}});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    write_file(work.filePath("chips.bmp"), chip_sheet_bmp(512, 512));
    write_file(work.filePath("edit.bmp"), chip_sheet_bmp(512, 512, checker));
    write_file(work.filePath("QLX.INI"), settings_text({work.filePath("chips.bmp")}, work.filePath("edit.bmp")));

    // The same window at scale 1 first: where the controls draw there.
    QImage normal;
    {
        Quillox app(x, work.path());
        ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
        normal = app.grab();
    }
    ASSERT_TRUE(wait_until([&] { return x.windows_titled(main_title).empty(); }, 5000));
    Quillox app(x, work.path(), {"QT_SCALE_FACTOR=2"});
    ASSERT_TRUE(app.wait_ready(2)) << app.log().toStdString();
    const QImage shot = app.grab();
    EXPECT_EQ(shot.size(), normal.size() * 2);

    // Every client pixel of both views is a 2 x 2 block of one colour: the
    // sheet's pixel, or its inverse on the selection frame.
    const QRect outer(400, 8, 32, 32), inner(401, 9, 30, 30);
    int wrong = 0;
    for (int cy = 8; cy <= 359; ++cy) {
        for (int cx = 8; cx <= 751; ++cx) {
            std::uint32_t expected = 0;
            if (cx <= 359) {
                expected = checker(cx - 8, cy - 8).value_or(chip_colour((cx - 8) / chip, (cy - 8) / chip));
            } else if (cx >= 400) {
                expected = chip_colour((cx - 400) / chip, (cy - 8) / chip);
                if (in_outline({cx, cy}, outer) || in_outline({cx, cy}, inner))
                    expected = inverted(expected);
            } else {
                continue;
            }
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint32_t seen = rgb(shot, 2 * cx + dx, 2 * cy + dy);
                    if (seen != expected && wrong++ < 5)
                        ADD_FAILURE() << "device pixel " << 2 * cx + dx << ", " << 2 * cy + dy << " is " << std::hex
                                      << seen << ", expected " << expected;
                }
        }
    }
    EXPECT_EQ(wrong, 0) << "device pixels of the views that differ";

    // The ruler numbers are drawn with the screen's pixels: their strokes are
    // finer than a client pixel, so some 2 x 2 blocks of each number are not
    // one colour (scaled up from the client image, every block would be).
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(testing::Message() << "edit column number " << i);
        int split = 0;
        for (int dy = 2 * 376; dy < 2 * 393; dy += 2)
            for (int dx = 2 * (9 + chip * i); dx < 2 * (22 + chip * i); dx += 2) {
                const std::uint32_t c = rgb(shot, dx, dy);
                split += rgb(shot, dx + 1, dy) != c || rgb(shot, dx, dy + 1) != c || rgb(shot, dx + 1, dy + 1) != c;
            }
        EXPECT_GT(split, 0);
    }

    // Each control draws over the same client pixels as at scale 1, give or
    // take a pixel of the style's rounding.
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        const QRect at_one = ink_box(normal, control.rect, 1);
        const QRect at_two = ink_box(shot, control.rect, 2);
        ASSERT_FALSE(at_one.isEmpty());
        ASSERT_FALSE(at_two.isEmpty());
        EXPECT_LE(std::abs(at_one.left() - at_two.left()), 1);
        EXPECT_LE(std::abs(at_one.top() - at_two.top()), 1);
        EXPECT_LE(std::abs(at_one.right() - at_two.right()), 1);
        EXPECT_LE(std::abs(at_one.bottom() - at_two.bottom()), 1);
    }
    // The gaps between the groups and around the exit button stay grey.
    for (const QRect gap : {QRect(250, 402, 196, 46), QRect(689, 402, 6, 46), QRect(8, 449, 784, 4)})
        EXPECT_TRUE(ink_box(shot, gap, 2).isEmpty()) << gap.x() << ", " << gap.y();
}

// At 1.5 and 1.25 every chip boundary of the views falls between two device
// pixels. A press on the first device pixel of a chip selects (or stamps)
// that chip, and one on the device pixel up and left of it the chip before.
class FractionalScale : public testing::TestWithParam<double> {};

TEST_P(FractionalScale, APressLandsOnTheChipUnderThePointer)
{
    const double scale = GetParam();
    XServer x({.screen = {1600, 1000}});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    constexpr std::uint32_t edit_colour = 0x4080C0;
    write_file(work.filePath("chips.bmp"), chip_sheet_bmp(512, 512));
    write_file(work.filePath("edit.bmp"), chip_sheet_bmp(512, 512, [](int, int) { return edit_colour; }));
    write_file(work.filePath("QLX.INI"), settings_text({work.filePath("chips.bmp")}, work.filePath("edit.bmp")));
    Quillox app(x, work.path(),
                {QString("QT_SCALE_FACTOR=%1").arg(scale), "QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough"});
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();

    // The device pixel, from the client area's top-left, where client pixel
    // (cx, cy) begins.
    const auto device = [scale](int cx, int cy) {
        return QPoint(static_cast<int>(cx * scale), static_cast<int>(cy * scale));
    };
    const auto press = [&](QPoint at) {
        ASSERT_TRUE(x.move_pointer(app.origin() + at));
        ASSERT_TRUE(x.button(true));
        sleep_ms(hold_ms);
        ASSERT_TRUE(x.button(false));
        sleep_ms(hold_ms);
    };
    const auto shows = [&](QPoint at, std::uint32_t colour) {
        return wait_until([&] { return rgb(x.grab(QRect(app.origin() + at, QSize(1, 1))), 0, 0) == colour; }, 3000);
    };

    // Material chip (3, 2) begins at client (496, 72); the selection frame
    // inverts the chip's outer pixels.
    const QPoint chip_3_2 = device(400 + 3 * chip, 8 + 2 * chip);
    const QPoint before = chip_3_2 - QPoint(1, 1);
    press(chip_3_2);
    EXPECT_TRUE(shows(chip_3_2, inverted(chip_colour(3, 2))));
    EXPECT_TRUE(shows(before, chip_colour(2, 1)));
    press(before);
    EXPECT_TRUE(shows(before, inverted(chip_colour(2, 1))));
    EXPECT_TRUE(shows(chip_3_2, chip_colour(3, 2)));

    // Held on the first device pixel of edit chip (4, 3), chip (2, 1) goes there.
    const QPoint edit_4_3 = device(8 + 4 * chip, 8 + 3 * chip);
    press(edit_4_3);
    x.move_pointer({0, 0});
    EXPECT_TRUE(shows(edit_4_3, chip_colour(2, 1)));
    EXPECT_TRUE(shows(edit_4_3 - QPoint(1, 1), edit_colour));
    EXPECT_TRUE(shows(edit_4_3 + device(chip, chip) - QPoint(1, 1), chip_colour(2, 1)));
    EXPECT_TRUE(shows(edit_4_3 + device(chip, chip), edit_colour));
}

INSTANTIATE_TEST_SUITE_P(HighDpi, FractionalScale, testing::Values(1.5, 1.25),
                         [](const testing::TestParamInfo<double>& scale) {
                             return scale.param == 1.5 ? std::string("OneAndAHalf") : std::string("OneAndAQuarter");
                         });
