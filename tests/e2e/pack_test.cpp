// A folder of chips as one material: named with --pack, its twelve images
// make one sheet of four columns and three rows in name order (tile2 before
// tile10), stamps paint from it, and the list keeps the folder so that the
// next start shows the same sheet.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;

namespace {

// tile1 to tile12, each one chip of its own colour.
std::uint32_t tile_colour(int n) { return chip_colour(n, 7); }

bool shows_packed(const Quillox& app, const QImage& shot)
{
    for (int n = 1; n <= 12; ++n) {
        const QPoint centre = material_chip_centre({(n - 1) % 4, (n - 1) / 4});
        if (app.pixel(shot, centre.x(), centre.y()) != tile_colour(n))
            return false;
    }
    // Past the sheet's four columns and three rows the view shows black.
    const QPoint right = material_chip_centre({4, 0});
    const QPoint below = material_chip_centre({0, 3});
    return app.pixel(shot, right.x(), right.y()) == black && app.pixel(shot, below.x(), below.y()) == black;
}

}  // namespace

TEST(PackedMaterial, AFolderOfTwelveChipsIsOneMaterialAndComesBackPacked)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString folder = work.filePath("chips");
    ASSERT_TRUE(QDir().mkdir(folder));
    for (int n = 1; n <= 12; ++n)
        write_file(folder + QStringLiteral("/tile%1.bmp").arg(n),
                   chip_sheet_bmp(32, 32, [n](int, int) { return std::optional<std::uint32_t>(tile_colour(n)); }));
    write_file(folder + "/notes.txt", std::string("not an image"));

    {
        Quillox app(x, work.path(), {}, {"--pack", folder});
        ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
        ASSERT_TRUE(x.focus(app.window()));
        QImage shot;
        EXPECT_TRUE(app.wait_for_screen([&](const QImage& s) { return shows_packed(app, s); }, 10000, &shot))
            << "the folder does not show as one packed sheet";
        shot.save(work.filePath("packed.png"));
        // One material: its chips paint like any other's, one step each.
        ASSERT_TRUE(app.drag_material({2, 1}, {2, 1}));
        ASSERT_TRUE(app.paint_at({4, 4}, tile_colour(7)));
        ASSERT_TRUE(x.ctrl_chord("z"));
        EXPECT_TRUE(app.wait_for_screen([&](const QImage& s) { return app.edit_chip_shows(s, {4, 4}, white); }));
        int code = -1;
        ASSERT_TRUE(app.exit_answering_yes(&code));
        EXPECT_EQ(code, 0);
    }
    EXPECT_NE(read_file(work.filePath("QLX.INI")).find("\"" + folder.toStdString() + "\","), std::string::npos)
        << "the list does not keep the folder";

    Quillox again(x, work.path());
    ASSERT_TRUE(again.wait_ready()) << again.log().toStdString();
    EXPECT_TRUE(again.wait_for_screen([&](const QImage& s) { return shows_packed(again, s); }))
        << "the next start does not show the folder packed";
}
