// The first start in an empty folder: blank views, the rulers, and the
// selection frame around the material view's top-left chip.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;

namespace {

// Pixels of a box outline, both corners included.
bool on_outline(int x, int y, QRect box)
{
    return box.contains(x, y) && (x == box.left() || x == box.right() || y == box.top() || y == box.bottom());
}

struct Ruler {
    const char* name;
    QRect strip;             // the white strip, border line and ticks included
    bool horizontal;         // numbers along x
    int first_tick;          // x (or y) of the first tick
    int tick_from, tick_to;  // extent of each tick across the strip
    int border;              // the outer border line, across the strip
    QPoint cell0;            // top-left of the first number cell
};

QImage cell(const QImage& shot, const Quillox& app, const Ruler& ruler, int i)
{
    const QPoint p = ruler.cell0 + (ruler.horizontal ? QPoint(32 * i, 0) : QPoint(0, 32 * i));
    const QSize size = ruler.horizontal ? QSize(13, 17) : QSize(17, 13);
    return shot.copy(QRect(app.root(p.x(), p.y()) - app.origin(), size));
}

}  // namespace

TEST(FirstStart, ShowsBlankViewsRulersAndTheSelectionFrame)
{
    XServer x;
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    Quillox app(x, work.path());
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    const QImage shot = app.grab();

    const QRect edit_view(8, 8, 352, 352), material_view(400, 8, 352, 352);
    const QRect outer(400, 8, 32, 32), inner(401, 9, 30, 30);
    int wrong = 0;
    for (int y = 8; y <= 359; ++y) {
        for (int cx = 8; cx <= 751; ++cx) {
            if (!edit_view.contains(cx, y) && !material_view.contains(cx, y))
                continue;
            const bool frame = on_outline(cx, y, outer) || on_outline(cx, y, inner);
            const std::uint32_t expected = frame ? black : white;
            if (app.pixel(shot, cx, y) != expected && wrong++ < 5)
                ADD_FAILURE() << "client (" << cx << ", " << y << ") is " << std::hex << app.pixel(shot, cx, y)
                              << ", expected " << expected;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the views that differ";

    const Ruler rulers[] = {
        {"edit columns", QRect(8, 376, 353, 21), true, 8, 376, 396, 396, QPoint(9, 376)},
        {"edit rows", QRect(376, 8, 21, 353), false, 8, 376, 396, 396, QPoint(378, 9)},
        {"material columns", QRect(400, 376, 353, 21), true, 400, 376, 396, 396, QPoint(401, 376)},
        {"material rows", QRect(768, 8, 21, 353), false, 8, 768, 788, 788, QPoint(770, 9)},
    };
    for (const Ruler& ruler : rulers) {
        SCOPED_TRACE(ruler.name);
        for (int across = ruler.tick_from; across <= ruler.tick_to; ++across) {
            for (int i = 0; i <= 11; ++i) {
                const int along = ruler.first_tick + 32 * i;
                const QPoint tick = ruler.horizontal ? QPoint(along, across) : QPoint(across, along);
                ASSERT_EQ(app.pixel(shot, tick.x(), tick.y()), black) << "tick " << i << " at " << across;
            }
        }
        const int along_from = ruler.horizontal ? ruler.strip.left() : ruler.strip.top();
        const int along_to = ruler.horizontal ? ruler.strip.right() : ruler.strip.bottom();
        for (int along = along_from; along <= along_to; ++along) {
            const QPoint p = ruler.horizontal ? QPoint(along, ruler.border) : QPoint(ruler.border, along);
            ASSERT_EQ(app.pixel(shot, p.x(), p.y()), black) << "border at " << along;
        }
        // Each of the eleven cells holds a number: black glyphs on white.
        for (int i = 0; i <= 10; ++i) {
            const QImage c = cell(shot, app, ruler, i);
            EXPECT_EQ(colour_count(c), 2) << "cell " << i;
            EXPECT_EQ(rgb(c, 0, 0), white) << "cell " << i;
            if (i > 0) {
                EXPECT_NE(c, cell(shot, app, ruler, i - 1)) << "cells " << i - 1 << " and " << i << " look alike";
            }
        }
    }
    // Both views start at chip 0, so the two pairs of rulers read the same.
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(cell(shot, app, rulers[0], i), cell(shot, app, rulers[2], i)) << "column cell " << i;
        EXPECT_EQ(cell(shot, app, rulers[1], i), cell(shot, app, rulers[3], i)) << "row cell " << i;
    }

    // The gap between the two button groups shows the window's grey.
    EXPECT_EQ(colour_count(shot.copy(QRect(app.root(256, 404) - app.origin(), QSize(184, 40)))), 1);
    EXPECT_EQ(app.pixel(shot, 300, 420), silver);
    EXPECT_TRUE(app.running());
    EXPECT_FALSE(QFile::exists(work.filePath("QLX.INI")));
}
