// The main window on a screen of more device pixels than client pixels: the
// client image is shown scaled up, pixel by pixel, and only the ruler
// numbers are drawn again at the screen's resolution. Runs at a scale factor
// of 2 unless the environment sets another (the runner adds 1.5).
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <vector>

#include "editor/commands.h"
#include "render/view_geometry.h"
#include "support/program.h"

namespace {

// Before the toolkit starts: the scale factor is read once, then.
const bool scale_chosen = [] {
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

constexpr QRgb black = 0xFF000000u, white = 0xFFFFFFFFu;

class ScreenTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.start();
        settle();
        ratio = window().devicePixelRatioF();
        ASSERT_GT(ratio, 1) << "no scale factor took effect";
    }

    QWidget& window() const { return *program.form.widget(); }

    // A pass, and the repaints it asked for.
    void settle()
    {
        program.pass();
        QCoreApplication::processEvents();
    }

    // The whole window painted afresh, in device pixels.
    QImage painted() const { return window().grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // What the window shows: its repaints so far, kept in its backing store
    // (an image, on the offscreen platform).
    QImage on_screen() const
    {
        QPaintDevice* store = window().backingStore()->paintDevice();
        if (store->devType() != QInternal::Image)
            return {};
        return static_cast<QImage*>(store)->convertToFormat(QImage::Format_RGB32);
    }

    // The client image scaled up as the window paints it, texts and all.
    QImage client_scaled() const
    {
        const int width = program.form.client_width(), height = program.form.client_height();
        QImage client(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                client.setPixel(x, y, 0xFF000000u | program.form.pixel(x, y));
        QImage scaled(painted().size(), QImage::Format_RGB32);
        scaled.setDevicePixelRatio(ratio);
        QPainter painter(&scaled);
        painter.drawImage(client.rect(), client, client.rect());
        return scaled;
    }

    // The device pixels of a rectangle of client pixels: the whole ones only.
    QRect device(QRect client) const
    {
        const auto pixel = [this](int v, bool end) {
            return static_cast<int>(end ? std::floor(v * ratio) - 1 : std::ceil(v * ratio));
        };
        return QRect(QPoint(pixel(client.left(), false), pixel(client.top(), false)),
                     QPoint(pixel(client.left() + client.width(), true), pixel(client.top() + client.height(), true)));
    }

    // Where the client image shows: both views and their ruler strips.
    std::vector<QRect> client_areas() const
    {
        std::vector<QRect> areas;
        const int strip = static_cast<int>(render::strip_outer - render::strip_inner) + 1;
        for (const render::View* view : {&program.state.views.edit, &program.state.views.material}) {
            const QRect shown(static_cast<int>(view->left), static_cast<int>(view->top), static_cast<int>(view->width),
                              static_cast<int>(view->height));
            areas.push_back(device(shown));
            areas.push_back(
                device(QRect(shown.left(), static_cast<int>(view->column_strip_top()), shown.width(), strip)));
            areas.push_back(
                device(QRect(static_cast<int>(view->row_strip_inner()), shown.top(), strip, shown.height())));
        }
        return areas;
    }

    // Each number cell of the four rulers, with a client pixel of room each way.
    std::vector<QRect> number_cells() const
    {
        std::vector<QRect> cells;
        const float chip = program.state.chip_size;
        const int across = static_cast<int>(render::label_cell_across) + 3;
        const int along = static_cast<int>(render::label_cell_along) + 3;
        const editor::EditorState& state = program.state;
        const struct {
            const render::View& view;
            int first_column, first_row;
        } rulers[] = {{state.views.edit, state.edit_scroll_x, state.edit_scroll_y},
                      {state.views.material, state.material_scroll_x, state.material_scroll_y}};
        for (const auto& [view, first_column, first_row] : rulers) {
            // Narrow cells are numbered on the chips whose number is a multiple of the step.
            const int step = static_cast<int>(view.label_step(chip));
            const auto numbered = [step](int n) { return n % step == 0; };
            const int top = static_cast<int>(view.column_strip_top()) - 1;
            const int left = static_cast<int>(view.row_strip_inner() + render::row_label_inset) - 1;
            for (int i = 0; i * view.cell(chip) <= view.width - render::label_room; ++i) {
                if (numbered(first_column + i))
                    cells.push_back(device(
                        QRect(static_cast<int>(view.column_x(static_cast<float>(i), chip)), top, across, along)));
            }
            for (int i = 0; i * view.cell(chip) <= view.height - render::label_room; ++i) {
                if (numbered(first_row + i))
                    cells.push_back(
                        device(QRect(left, static_cast<int>(view.row_y(static_cast<float>(i), chip)), along, across)));
            }
        }
        return cells;
    }

    // Everything of the views and rulers but the numbers is the client
    // image scaled up; the numbers are new glyphs, black on white.
    void expect_sharp_numbers(const QImage& shot)
    {
        const QImage scaled = client_scaled();
        ASSERT_EQ(shot.size(), scaled.size());
        const std::vector<QRect> cells = number_cells();
        ASSERT_FALSE(cells.empty());
        enum : std::uint8_t { elsewhere, client, number };
        std::vector<std::uint8_t> kind(static_cast<std::size_t>(shot.width() * shot.height()), elsewhere);
        const auto mark = [&](const QRect& area, std::uint8_t what) {
            for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), shot.height() - 1); ++y)
                for (int x = std::max(area.left(), 0); x <= std::min(area.right(), shot.width() - 1); ++x) {
                    std::uint8_t& at = kind[static_cast<std::size_t>(y * shot.width() + x)];
                    if (what == client || at == client)
                        at = what;
                }
        };
        for (const QRect& area : client_areas())
            mark(area, client);
        // Number cells reach past the strips into the controls: only their part in the strips.
        for (const QRect& cell : cells)
            mark(cell, number);
        int outside_differs = 0, shaded = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb seen = shot.pixel(x, y);
                switch (kind[static_cast<std::size_t>(y * shot.width() + x)]) {
                case number:
                    shaded += seen != black && seen != white && seen != scaled.pixel(x, y);
                    break;
                case client:
                    if (seen != scaled.pixel(x, y) && outside_differs++ < 5)
                        ADD_FAILURE() << "device pixel " << x << ", " << y << " is not the client image's";
                    break;
                default:
                    break;
                }
            }
        EXPECT_EQ(outside_differs, 0) << "device pixels outside the numbers that are not the client image's";
        EXPECT_EQ(shaded, 0) << "device pixels of the numbers neither black nor white";

        // Each number drawn anew; at twice the pixels, with strokes finer than
        // a client pixel: blocks of 2 x 2 device pixels that are not one colour.
        for (const QRect& cell : cells) {
            SCOPED_TRACE(testing::Message() << "cell at " << cell.x() << ", " << cell.y());
            bool redrawn = false;
            int split_blocks = 0;
            const auto in_number = [&](int x, int y) {
                return shot.rect().contains(x, y) && kind[static_cast<std::size_t>(y * shot.width() + x)] == number;
            };
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    if (!in_number(x, y))
                        continue;
                    redrawn |= shot.pixel(x, y) != scaled.pixel(x, y);
                    if (x % 2 == 0 && y % 2 == 0 && in_number(x + 1, y + 1)) {
                        const QRgb c = shot.pixel(x, y);
                        split_blocks +=
                            shot.pixel(x + 1, y) != c || shot.pixel(x, y + 1) != c || shot.pixel(x + 1, y + 1) != c;
                    }
                }
            }
            EXPECT_TRUE(redrawn);
            if (ratio == 2) {
                EXPECT_GT(split_blocks, 0);
            }
        }
    }

    test::Program program;
    qreal ratio = 1;
};

TEST_F(ScreenTexts, RulerNumbersAreDrawnWithTheScreensPixels)
{
    expect_sharp_numbers(painted());
    expect_sharp_numbers(on_screen());
}

// The numbers change in place, move with a zoom and go with a new size; the
// repaints that follow leave no glyph of the old ones on the screen.
TEST_F(ScreenTexts, RepaintsLeaveNothingOfNumbersGone)
{
    const auto expect_screen_is_window = [this](const char* after) {
        SCOPED_TRACE(after);
        settle();
        const QImage screen = on_screen();
        const QImage fresh = painted();
        ASSERT_EQ(screen.size(), fresh.size());
        int differ = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (screen.pixel(x, y) != fresh.pixel(x, y) && differ++ < 5)
                    ADD_FAILURE() << "device pixel " << x << ", " << y << " left over";
        EXPECT_EQ(differ, 0);
    };
    program.state.edit_scroll_x = 95;
    program.state.edit_scroll_y = 7;
    expect_screen_is_window("scrolled");

    test::send_pointer(program.form, 100, 100, false);
    program.dispatch(editor::command::zoom_out.data());
    expect_screen_is_window("zoomed out");
    program.dispatch(editor::command::zoom_in.data());
    program.dispatch(editor::command::zoom_in.data());
    expect_screen_is_window("zoomed in");
    expect_sharp_numbers(on_screen());

    program.form.set_client_size(1200, 700);
    expect_screen_is_window("grown");
    expect_sharp_numbers(on_screen());
}

}  // namespace
