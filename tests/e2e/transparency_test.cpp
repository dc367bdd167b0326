// A material with transparent chips, as tilesets are exported: the views show
// them over a checkerboard, a stamp carries their alpha into the edit sheet,
// and saving under a .png name writes that alpha into the file.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;

namespace {

constexpr std::uint32_t grey = 0xCCCCCC;
constexpr std::uint32_t half = 0x80;

// Chip (1, 0) of the material is fully transparent, chip (2, 0) half, the
// rest opaque chip colours; every chip keeps its colour underneath.
std::uint32_t material_alpha(int x, int y)
{
    if (y < chip && x / chip == 1)
        return 0;
    if (y < chip && x / chip == 2)
        return half;
    return 0xFF;
}

}  // namespace

TEST(Transparency, TransparentChipsShowOverACheckerboardAndSaveWithTheirAlpha)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString material = work.filePath("tiles.png");
    const QString saved = work.filePath("stamped.png");
    ASSERT_TRUE(write_chip_sheet_png(material, 512, 512, material_alpha));
    write_file(work.filePath("QLX.INI"), settings_text({material}, work.filePath("edit.bmp")));

    Quillox app(x, work.path());
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    ASSERT_TRUE(x.focus(app.window()));

    // The material view: 8-pixel squares where the chip is transparent, a
    // blend with them where it is half so, the chip itself where it is opaque.
    QImage shot = app.grab();
    EXPECT_EQ(app.pixel(shot, 400 + 32 + 2, 8 + 2), white);
    EXPECT_EQ(app.pixel(shot, 400 + 40 + 2, 8 + 2), grey);
    EXPECT_EQ(app.pixel(shot, 400 + 32 + 2, 8 + 10), grey);
    EXPECT_EQ(app.pixel(shot, 400 + 64 + 2, 8 + 2), over_opaque(chip_colour(2, 0), half, white));
    EXPECT_EQ(app.pixel(shot, 400 + 72 + 2, 8 + 2), over_opaque(chip_colour(2, 0), half, grey));
    EXPECT_EQ(app.pixel(shot, 400 + 96 + 2, 8 + 2), chip_colour(3, 0));
    EXPECT_EQ(app.pixel(shot, 400 + 32 + 2, 8 + 32 + 2), chip_colour(1, 1));

    // Select the three chips of row 0 and stamp them at edit chip (1, 1).
    ASSERT_TRUE(app.drag_material({0, 0}, {2, 0}));
    ASSERT_TRUE(app.paint_at({1, 1}, chip_colour(0, 0)));
    x.move_pointer({0, 0});
    ASSERT_TRUE(app.wait_for_screen(
        [&](const QImage& s) {
            return app.pixel(s, 8 + 64 + 2, 8 + 32 + 2) == white && app.pixel(s, 8 + 72 + 2, 8 + 32 + 2) == grey &&
                   app.pixel(s, 8 + 96 + 2, 8 + 32 + 2) == over_opaque(chip_colour(2, 0), half, white);
        },
        10000, &shot))
        << "the edit view does not show the stamp over the checkerboard";
    EXPECT_EQ(app.pixel(shot, 8 + 32 + 2, 8 + 32 + 2), chip_colour(0, 0));
    EXPECT_EQ(app.pixel(shot, 8 + 2, 8 + 2), white);

    // Saved under a .png name: a PNG file with an alpha channel, every pixel
    // as stamped, the hidden colours of transparent ones included.
    ASSERT_TRUE(app.choose_file(edit_save_button, "編集ファイルの保存", saved)) << app.log().toStdString();
    ASSERT_TRUE(wait_until([&] { return QFile::exists(saved); }, 10000)) << "nothing saved";
    const std::string bytes = read_file(saved);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(bytes[24], 8) << "bits per channel";
    EXPECT_EQ(bytes[25], 6) << "colour type: RGB with alpha";
    const QImage file = QImage(saved).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(file.size(), QSize(512, 512));
    int wrong = 0;
    for (int y = 0; y < 512; ++y)
        for (int px = 0; px < 512; ++px) {
            const bool stamped = px >= chip && px < 4 * chip && y >= chip && y < 2 * chip;
            const int mx = px - chip, my = y - chip;
            const std::uint32_t want =
                stamped ? material_alpha(mx, my) << 24 | chip_colour(mx / chip, my / chip) : 0xFF000000u | white;
            if (file.pixel(px, y) != want && wrong++ < 5)
                ADD_FAILURE() << "saved pixel " << px << ", " << y << " is " << std::hex << file.pixel(px, y);
        }
    EXPECT_EQ(wrong, 0) << "saved pixels that differ";
}
