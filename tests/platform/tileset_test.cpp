/*
 * Checks the tileset files that go with a sheet: the XML text, the image path derived from the
 * tileset's name, and saving and loading through them. The text is read back with an XML reader,
 * so the tests depend on elements and attributes and not on spacing. One test saves a sheet in the
 * background, inspects both files on disk and loads the tileset again. Another writes small
 * tilesets by hand around one real PNG and checks which of them load.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <string>

#include "platform/image/background_saves.h"
#include "platform/image/bitmap.h"
#include "platform/image/tileset.h"
#include "platform/runtime_error.h"

namespace {

// The tileset element's attributes and its image's, as a reader of the
// format reads them.
struct Parsed {
    // Read with at(), which throws for a missing attribute and so fails the test.
    std::map<std::string, std::string> tileset;
    std::map<std::string, std::string> image;
};

// Expects tileset as the root and image as its first child. The checks are EXPECT because ASSERT
// needs a function returning void, so after a failure parsing goes on.
Parsed parse(const std::string& text)
{
    Parsed parsed;
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    EXPECT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QLatin1String("tileset"));
    for (const QXmlStreamAttribute& a : xml.attributes())
        parsed.tileset[a.name().toString().toStdString()] = a.value().toString().toStdString();
    EXPECT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QLatin1String("image"));
    for (const QXmlStreamAttribute& a : xml.attributes())
        parsed.image[a.name().toString().toStdString()] = a.value().toString().toStdString();
    // The first call moves past the end of image, the second past the end of tileset, so that the
    // error check below covers the whole root element.
    xml.skipCurrentElement();
    xml.skipCurrentElement();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return parsed;
}

// Creates missing folders first, since a name may hold one, as "maps/a.tsx" does. The file is
// closed on return, so the bytes are on disk before the path is used.
std::string write(const QTemporaryDir& dir, const char* name, const std::string& text)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path.toStdString();
}

// Tiles of the chip size, row by row; a last partial row or column is no tile.
TEST(Tileset, TextCutsTheImageIntoChips)
{
    struct Case {
        int width, height, tile;
        const char* columns;
        const char* count;
    };
    // Both divisions round down: 500 x 300 at 32 gives 15 columns and 9 rows, so 135 tiles. An
    // image smaller than one tile gives zero for both and is still described.
    const Case cases[] = {
        {512, 512, 32, "16", "256"},
        {500, 300, 32, "15", "135"},
        {64, 48, 16, "4", "12"},
        {20, 20, 32, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in " << c.tile);
        const Parsed p = parse(platform::tileset_text("town", "town.png", c.width, c.height, c.tile));
        EXPECT_EQ(p.tileset.at("name"), "town");
        EXPECT_EQ(p.tileset.at("tilewidth"), std::to_string(c.tile));
        EXPECT_EQ(p.tileset.at("tileheight"), std::to_string(c.tile));
        EXPECT_EQ(p.tileset.at("columns"), c.columns);
        EXPECT_EQ(p.tileset.at("tilecount"), c.count);
        EXPECT_EQ(p.image.at("source"), "town.png");
        EXPECT_EQ(p.image.at("width"), std::to_string(c.width));
        EXPECT_EQ(p.image.at("height"), std::to_string(c.height));
    }
    // Characters XML gives a meaning stay part of the name.
    const Parsed odd = parse(platform::tileset_text("a&b", "a&b \"<1>\".png", 32, 32, 32));
    EXPECT_EQ(odd.tileset.at("name"), "a&b");
    EXPECT_EQ(odd.image.at("source"), "a&b \"<1>\".png");
}

// The ending is matched in either case and only at the end of the name. The image path keeps the
// base name's case but gets a lower-case ending.
TEST(Tileset, ImageBesideItUnderTheSameBaseName)
{
    EXPECT_TRUE(platform::names_tileset("maps/town.tsx"));
    EXPECT_TRUE(platform::names_tileset("TOWN.TSX"));
    EXPECT_FALSE(platform::names_tileset("town.tsx.png"));
    EXPECT_FALSE(platform::names_tileset("tsx"));
    EXPECT_EQ(platform::tileset_image_path("/home/u/maps/town.tsx"), "/home/u/maps/town.png");
    EXPECT_EQ(platform::tileset_image_path("TOWN.TSX"), "TOWN.png");
}

// A save writes the image as PNG and the tileset naming it; a load of the
// tileset gives the sheet back.
TEST(Tileset, SavedAndLoadedBack)
{
    QTemporaryDir dir;
    platform::Bitmap sheet;
    sheet.create_blank(96, 64);
    // Every pixel gets its own colour, so a shifted or swapped row or column shows up: x * 2 fills
    // the low byte and y * 2 the next one. Pixel (5, 7) is 0x0E0A.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            sheet.set_pixel(x, y, static_cast<std::uint32_t>(x * 2 + (y << 9)));
    const std::string tsx = dir.filePath("town.tsx").toStdString();
    {
        platform::BackgroundSaves saves;
        // One path is given and one outcome comes back, though two files are written. wait() comes
        // before take_finished() so that the outcome is there to take.
        saves.start(sheet.snapshot(), {tsx}, 16);
        saves.wait();
        const auto outcomes = saves.take_finished();
        ASSERT_EQ(outcomes.size(), 1u);
        ASSERT_TRUE(outcomes[0].saved) << outcomes[0].reason;
    }
    QFile text(dir.filePath("town.tsx"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const Parsed p = parse(text.readAll().toStdString());
    EXPECT_EQ(p.tileset.at("tilewidth"), "16");
    // 96 / 16 gives 6 columns and 64 / 16 gives 4 rows, 24 tiles in all.
    EXPECT_EQ(p.tileset.at("columns"), "6");
    EXPECT_EQ(p.tileset.at("tilecount"), "24");
    EXPECT_EQ(p.image.at("source"), "town.png");

    const QImage png(dir.filePath("town.png"), "PNG");
    ASSERT_FALSE(png.isNull()) << "no PNG beside the tileset";
    EXPECT_EQ(png.size(), QSize(96, 64));
    // Only the colour is compared: the top byte was left zero in the sheet, while QImage puts
    // alpha there.
    EXPECT_EQ(png.pixel(5, 7) & 0xFFFFFFu, sheet.pixel(5, 7) & 0xFFFFFFu);

    platform::Bitmap loaded;
    loaded.load(tsx);
    ASSERT_EQ(loaded.width(), 96);
    ASSERT_EQ(loaded.height(), 64);
    for (const auto& [x, y] : {std::pair{0, 0}, {95, 63}, {40, 20}})
        EXPECT_EQ(loaded.pixel(x, y), sheet.pixel(x, y)) << x << ", " << y;
}

// The image path is relative to the tileset's folder (or absolute); a file
// that is no tileset, or names no image, or too large, is refused and the
// object stays empty.
TEST(Tileset, LoadsTheImageItNamesAndRefusesTheRest)
{
    QTemporaryDir dir;
    // 40 x 24 in tiles of 8 is 5 columns by 3 rows, matching the 15 tiles stated in the header
    // below.
    QImage image(40, 24, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    QDir().mkpath(dir.filePath("img"));
    ASSERT_TRUE(image.save(dir.filePath("img/chips.png")));
    const std::string absolute = dir.filePath("img/chips.png").toStdString();
    const auto tileset = [](const std::string& inside) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.8\" name=\"t\" tilewidth=\"8\" "
               "tileheight=\"8\" tilecount=\"15\" columns=\"5\">\n" +
               inside + "\n</tileset>\n";
    };
    struct Case {
        const char* what;
        const char* name;
        std::string text;
        bool loads;
    };
    // The order matters: b.tsx is written and loads before j.tsx names it, so j.tsx is refused for
    // naming a tileset and not for a missing file. The text cut to 120 characters ends inside the
    // tileset's own start tag, before any image.
    const Case cases[] = {
        {"relative to its folder", "maps/a.tsx",
         tileset(R"(<image source="../img/chips.png" width="40" height="24"/>)"), true},
        {"after other elements", "b.tsx",
         tileset(R"(<tileoffset x="0" y="0"/><image source="img/chips.png" width="40" height="24"/>)"), true},
        {"absolute", "c.tsx", tileset("<image source=\"" + absolute + "\"/>"), true},
        {"a map, no tileset", "d.tsx", "<map version=\"1.8\"><tileset firstgid=\"1\"/></map>", false},
        {"no XML", "e.tsx", "\x89PNG not xml", false},
        {"cut short", "f.tsx", tileset("<image source=\"img/chips.png\"").substr(0, 120), false},
        {"no image", "g.tsx", tileset(""), false},
        {"only tiles' own images", "h.tsx",
         tileset(R"(<tile id="0"><image source="img/chips.png" width="40" height="24"/></tile>)"), false},
        {"an image that is missing", "i.tsx", tileset(R"(<image source="gone.png"/>)"), false},
        {"a tileset naming a tileset", "j.tsx", tileset(R"(<image source="b.tsx"/>)"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write(dir, c.name, c.text);
        platform::Bitmap b;
        if (!c.loads) {
            EXPECT_THROW(b.load(path), platform::RuntimeError);
            // The refusal must also leave no partly loaded image behind.
            EXPECT_FALSE(b.holds_image());
            continue;
        }
        ASSERT_NO_THROW(b.load(path));
        EXPECT_EQ(b.width(), 40);
        // The fill colour 10, 20, 30 in hexadecimal, with full alpha on top.
        EXPECT_EQ(b.pixel(3, 3), 0xFF0A141Eu);
    }

    // Larger than any tileset: not read at all.
    const QString huge = dir.filePath("huge.tsx");
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file begins with a tileset naming an image that exists, so neither a missing image nor a
    // wrong root element explains the refusal. The resize then stretches it to 64 MiB.
    file.write(tileset(R"(<image source="img/chips.png"/>)").c_str());
    ASSERT_TRUE(file.resize(std::int64_t{64} << 20));
    // Closed before the load, so that the loader finds the file at its full size.
    file.close();
    platform::Bitmap b;
    EXPECT_THROW(b.load(huge.toStdString()), platform::RuntimeError);
}

}  // namespace
