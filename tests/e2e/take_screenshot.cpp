// Takes the picture of the window for the README: a material of patterned
// chips, a few stamps painted with the pointer, the chip grid, a selection
// and the hover frame, all done through the real program on a private X server.
//
//   quillox_screenshot docs/screenshot.png
#include <QColor>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "harness.h"

using namespace e2e;

namespace {

// Eight themes of two rows each; the column shifts hue and brightness so that
// no two chips are alike.
QColor base_colour(int col, int row)
{
    static const int hues[] = {105, 205, 45, 12, 215, 28, 120, 290};
    static const int saturations[] = {150, 170, 90, 170, 35, 150, 140, 140};
    static const int values[] = {170, 200, 225, 165, 160, 150, 160, 175};
    const int theme = (row / 2) % 8;
    const int hue = (hues[theme] + 3 * col + 360) % 360;
    const int value = std::clamp(values[theme] + (row % 2 == 0 ? 12 : -12) + ((col % 3) - 1) * 10, 0, 255);
    return QColor::fromHsv(hue, saturations[theme], value);
}

std::uint32_t tile_pixel(int x, int y)
{
    const int col = x / chip, row = y / chip, px = x % chip, py = y % chip;
    const QColor base = base_colour(col, row);
    const int theme = (row / 2) % 8;
    QColor c = base;
    // The pixels that the harness compares with each other keep the base colour.
    const bool fixed = (px == 0 && py == 0) || (px == 31 && py == 31) || ((px == 15 || px == 16) && px == py);
    if (!fixed) {
        const unsigned noise = static_cast<unsigned>(x * 73856093 ^ y * 19349663) % 97;
        switch (theme) {
        case 0:  // grass: darker tufts
            if (noise < 9)
                c = base.darker(135);
            else if (noise < 13)
                c = base.lighter(120);
            break;
        case 1:  // water: light wave lines
            if ((py + static_cast<int>(3 * std::sin(px / 3.0))) % 8 == 0)
                c = base.lighter(135);
            break;
        case 2:  // sand: small dots
            if (noise < 7)
                c = base.darker(125);
            break;
        case 3:  // bricks: mortar lines
            if (py % 8 == 7 || (px + (py / 8 % 2) * 8) % 16 == 15)
                c = QColor(200, 195, 185);
            break;
        case 4:  // paving: square slabs
            if (px % 16 == 15 || py % 16 == 15)
                c = base.darker(150);
            else if (px % 16 == 0 || py % 16 == 0)
                c = base.lighter(125);
            break;
        case 5:  // planks: grain
            if (px % 8 == 7)
                c = base.darker(160);
            else if ((py + px * 5) % 11 == 0)
                c = base.darker(115);
            break;
        case 6: {  // flowers on grass
            const int fx = (px + 4) % 12, fy = (py + 4) % 12;
            if (fx >= 4 && fx <= 6 && fy >= 4 && fy <= 6)
                c = QColor::fromHsv((col * 47 + row * 13) % 360, 190, 255);
            else if (noise < 8)
                c = base.darker(130);
            break;
        }
        default:  // crystals: diagonal facets
            if ((px + py) % 10 == 0)
                c = base.lighter(150);
            else if ((px - py + 32) % 10 == 0)
                c = base.darker(140);
            break;
        }
    }
    return static_cast<std::uint32_t>(c.rgb()) & 0xFFFFFFu;
}

struct Stamp {
    QPoint from, to;         // material view chips of the selection
    std::vector<QPoint> at;  // edit view chips to paint at
};

int fail(const char* what)
{
    std::fprintf(stderr, "quillox_screenshot: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return fail("usage: quillox_screenshot <output.png>");

    XServer x;
    if (!x.ok())
        return fail(x.error().toLocal8Bit().constData());
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString material = work.filePath("tiles.bmp");
    write_file(material, chip_sheet_bmp(512, 512, [](int px, int py) { return tile_pixel(px, py); }));
    write_file(work.filePath("QLX.INI"), settings_text({material}));

    Quillox app(x, work.path());
    if (!app.wait_ready())
        return fail("the window did not come up");

    const Stamp stamps[] = {
        {{0, 0}, {3, 1}, {{0, 0}, {4, 0}, {8, 0}, {0, 2}, {8, 2}}},
        {{0, 2}, {3, 3}, {{4, 2}, {4, 4}}},
        {{4, 8}, {6, 10}, {{1, 8}}},
        {{4, 6}, {6, 7}, {{0, 6}, {3, 6}, {6, 6}, {9, 6}}},
    };
    for (const Stamp& stamp : stamps) {
        if (!app.drag_material(stamp.from, stamp.to))
            return fail("the selection did not show");
        const std::uint32_t first = tile_pixel(stamp.from.x() * chip + 16, stamp.from.y() * chip + 16);
        for (const QPoint at : stamp.at)
            if (!app.paint_at(at, first))
                return fail("painting did not show");
    }
    // G: the grid between the chips, its line mixed into the chip's pixels.
    const QPoint away = edit_chip_centre({10, 10});
    app.move(away.x(), away.y());
    x.hold_key("g");
    const std::uint32_t below_line = tile_pixel(10 * chip + 16, 10 * chip);
    if (!app.wait_for_screen([&](const QImage& s) { return app.pixel(s, 8 + 10 * 32 + 16, 8 + 10 * 32) != below_line; },
                             10000))
        return fail("no grid");
    // The pointer rests over the edit view: the hover frame shows where the
    // selection would land.
    const QPoint hover = edit_chip_centre({6, 8});
    app.move(hover.x(), hover.y());
    QImage shot;
    if (!app.wait_for_screen(
            [&](const QImage& s) { return app.pixel(s, 8 + 6 * 32 + 1, 8 + 8 * 32 + 1) == inverted(white); }, 10000,
            &shot))
        return fail("no hover frame");

    if (!shot.convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(argv[1]), "PNG", 9))
        return fail("cannot write the picture");
    return 0;
}
