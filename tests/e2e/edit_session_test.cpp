// A whole session as a user has it: add a material through the open dialog,
// select chips, paint them, save through the save dialog, exit, start again.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"

using namespace e2e;

namespace {

// A stamp of material chips in the edit sheet.
struct Stamp {
    QPoint at;       // edit sheet chip of its top-left
    QRect material;  // the material chips it holds
};

// The edit sheet's colour at a pixel after the stamps: white elsewhere.
std::uint32_t expected_edit_pixel(const std::vector<Stamp>& stamps, int x, int y)
{
    std::uint32_t colour = white;
    for (const Stamp& stamp : stamps) {
        const QRect area(stamp.at * chip, stamp.material.size() * chip);
        if (area.contains(x, y))
            colour = chip_colour(stamp.material.left() + (x - area.left()) / chip,
                                 stamp.material.top() + (y - area.top()) / chip);
    }
    return colour;
}

// Every chip centre of the edit view and of the material view shows what it
// should (neither view scrolled).
void expect_views(const Quillox& app, const QImage& shot, const std::vector<Stamp>& stamps)
{
    for (int row = 0; row < 11; ++row) {
        for (int col = 0; col < 11; ++col) {
            const QPoint e = edit_chip_centre({col, row}), m = material_chip_centre({col, row});
            EXPECT_EQ(app.pixel(shot, e.x(), e.y()), expected_edit_pixel(stamps, col * chip + 16, row * chip + 16))
                << "edit view chip " << col << ", " << row;
            EXPECT_EQ(app.pixel(shot, m.x(), m.y()), chip_colour(col, row))
                << "material view chip " << col << ", " << row;
        }
    }
}

}  // namespace

TEST(EditSession, MaterialSelectionPaintSaveExitAndRestart)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString material = work.filePath("chips.bmp");
    const QString saved = work.filePath("sheet1.bmp");
    write_file(material, chip_sheet_bmp(512, 512));

    auto app = std::make_unique<Quillox>(x, work.path());
    ASSERT_TRUE(app->wait_ready()) << app->log().toStdString();
    ASSERT_TRUE(x.focus(app->window()));

    // The material group's load button opens the dialog; the typed name is loaded.
    ASSERT_TRUE(app->choose_file(material_load_button, "素材の読込", material)) << app->log().toStdString();
    ASSERT_TRUE(app->wait_for_screen([&](const QImage& shot) {
        const QPoint c = material_chip_centre({10, 10});
        return app->pixel(shot, c.x(), c.y()) == chip_colour(10, 10);
    })) << "the material view does not show the material";

    // Drag from view chip (2, 1) to (4, 2): three chips across, two down.
    ASSERT_TRUE(app->drag_material({2, 1}, {4, 2}));
    QImage shot = app->grab();
    {
        SCOPED_TRACE("selection frame");
        const QRect outer(400 + 2 * 32, 8 + 32, 3 * 32, 2 * 32);
        const QRect inner = outer.adjusted(1, 1, -1, -1);
        for (const QRect& box : {outer, inner}) {
            for (int cx = box.left(); cx <= box.right(); ++cx)
                for (int cy : {box.top(), box.bottom()}) {
                    const std::uint32_t under = chip_colour((cx - 400) / 32, (cy - 8) / 32);
                    ASSERT_EQ(app->pixel(shot, cx, cy), inverted(under)) << cx << ", " << cy;
                }
            for (int cy = box.top(); cy <= box.bottom(); ++cy)
                for (int cx : {box.left(), box.right()}) {
                    const std::uint32_t under = chip_colour((cx - 400) / 32, (cy - 8) / 32);
                    ASSERT_EQ(app->pixel(shot, cx, cy), inverted(under)) << cx << ", " << cy;
                }
        }
        // Just outside and just inside the frame, and the old frame at chip
        // (0, 0), show the plain chips.
        for (const QPoint p : {outer.topLeft() - QPoint(1, 0), outer.bottomRight() + QPoint(1, 1),
                               outer.topLeft() + QPoint(2, 2), outer.bottomRight() - QPoint(2, 2), QPoint(400, 8)}) {
            ASSERT_EQ(app->pixel(shot, p.x(), p.y()), chip_colour((p.x() - 400) / 32, (p.y() - 8) / 32))
                << p.x() << ", " << p.y();
        }
    }

    // Over the edit view a frame of the selection's size follows the pointer.
    const QPoint hover = edit_chip_centre({1, 1});
    ASSERT_TRUE(app->move(hover.x(), hover.y()));
    const QRect frame(40, 40, 96, 64);
    ASSERT_TRUE(app->wait_for_screen(
        [&](const QImage& s) {
            return app->pixel(s, frame.left(), frame.top()) == black &&
                   app->pixel(s, frame.right(), frame.bottom()) == black;
        },
        10000, &shot))
        << "no hover frame";
    for (const QPoint p : {frame.topLeft(), frame.topLeft() + QPoint(1, 1), frame.topRight(), frame.bottomLeft(),
                           frame.bottomRight(), frame.bottomRight() - QPoint(1, 1), QPoint(88, 40), QPoint(40, 70)})
        EXPECT_EQ(app->pixel(shot, p.x(), p.y()), black) << "frame at " << p.x() << ", " << p.y();
    for (const QPoint p : {frame.topLeft() + QPoint(2, 2), frame.bottomRight() + QPoint(1, 1),
                           frame.topLeft() - QPoint(1, 1), frame.topRight() + QPoint(1, 0), QPoint(8, 8)})
        EXPECT_EQ(app->pixel(shot, p.x(), p.y()), white) << "no frame at " << p.x() << ", " << p.y();

    // Holding the button paints the selection there; a second stamp lower right.
    const std::vector<Stamp> stamps = {{{1, 1}, QRect(2, 1, 3, 2)}, {{7, 6}, QRect(2, 1, 3, 2)}};
    for (const Stamp& stamp : stamps)
        ASSERT_TRUE(app->paint_at(stamp.at, chip_colour(stamp.material.left(), stamp.material.top())));
    x.move_pointer({0, 0});
    ASSERT_TRUE(app->wait_for_screen(
        [&](const QImage& s) {
            return app->pixel(s, 40, 40) == chip_colour(2, 1);  // no frame left there
        },
        10000, &shot));
    expect_views(*app, shot, stamps);

    // Save under a new name typed into the save dialog.
    ASSERT_TRUE(app->choose_file(edit_save_button, "編集ファイルの保存", saved)) << app->log().toStdString();
    const std::size_t row_bytes = 512 * 3;
    const std::size_t file_size = 54 + row_bytes * 512;
    ASSERT_TRUE(wait_until([&] { return QFile(saved).size() == static_cast<qint64>(file_size); }, 10000))
        << "saved file has " << QFile(saved).size() << " bytes";
    const std::string bmp = read_file(saved);
    ASSERT_EQ(bmp.size(), file_size);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 2), file_size);
    EXPECT_EQ(le32(bmp, 6), 0u) << "reserved words";
    EXPECT_EQ(le32(bmp, 10), 54u) << "pixel data offset";
    EXPECT_EQ(le32(bmp, 14), 40u) << "information header size";
    EXPECT_EQ(static_cast<std::int32_t>(le32(bmp, 18)), 512);
    EXPECT_EQ(static_cast<std::int32_t>(le32(bmp, 22)), 512) << "height positive: bottom row first";
    EXPECT_EQ(le16(bmp, 26), 1u) << "planes";
    EXPECT_EQ(le16(bmp, 28), 24u) << "bits per pixel";
    EXPECT_EQ(le32(bmp, 30), 0u) << "compression";
    int wrong = 0;
    for (int y = 0; y < 512; ++y) {
        for (int px = 0; px < 512; ++px) {
            const std::uint32_t colour = bmp_pixel(bmp, 512, 512, px, y);
            if (colour != expected_edit_pixel(stamps, px, y) && wrong++ < 5)
                ADD_FAILURE() << "saved pixel " << px << ", " << y << " is " << std::hex << colour;
        }
    }
    EXPECT_EQ(wrong, 0) << "saved pixels that differ";

    // Exit, answering the question with Return (yes is the default).
    int code = -1;
    ASSERT_TRUE(app->exit_answering_yes(&code));
    EXPECT_EQ(code, 0) << app->log().toStdString();
    EXPECT_EQ(read_file(work.filePath("QLX.INI")), settings_text({material}, saved));

    // The next start shows the same material and the saved edit sheet.
    app = std::make_unique<Quillox>(x, work.path());
    ASSERT_TRUE(app->wait_ready()) << app->log().toStdString();
    shot = app->grab();
    expect_views(*app, shot, stamps);
}
