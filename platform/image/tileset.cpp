/*
 * Writes a sheet as a PNG with a small XML tileset beside it, and finds the image again from such
 * a tileset. Saving derives the image's path from the tileset's, writes the image, then the text
 * naming it by file name alone. Loading reads the XML up to the image element and joins its source
 * to the tileset's folder.
 */
#include "platform/image/tileset.h"

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <span>

#include "platform/files/file_io.h"
#include "platform/files/file_replace.h"
#include "platform/image/bitmap.h"
#include "platform/runtime_error.h"
#include "platform/window/qt_text.h"

namespace platform {

namespace {

// A tileset of one image is a few hundred bytes; one with every tile's
// properties, animations and shapes stays far below this.
constexpr std::size_t max_tileset_bytes = std::size_t{16} << 20;

// Folds only the letters of text, so end must be given in lower case. The length test comes first
// because the subtraction could otherwise step before the start of text.
bool ends_with_any_case(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
}

// Keeps the closing slash, so that a file name can be appended directly: maps/town.tsx gives
// maps/, and town.tsx gives an empty string.
std::string folder_part(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string file_part(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

bool names_tileset(std::string_view path) { return ends_with_any_case(path, ".tsx"); }

std::string tileset_image_path(std::string_view tileset_path)
{
    // A name without the suffix keeps all its characters: town.v2 becomes town.v2.png.
    const std::string_view base =
        names_tileset(tileset_path) ? tileset_path.substr(0, tileset_path.size() - 4) : tileset_path;
    return std::string(base) + ".png";
}

std::string tileset_text(std::string_view name, std::string_view image_source, int width, int height, int tile)
{
    // Whole tiles only: 100 x 70 pixels at tile 32 give 3 columns, 2 rows and a count of 6. A tile
    // of zero or less gives 0 rather than a division by zero.
    const int columns = tile > 0 ? width / tile : 0;
    const int rows = tile > 0 ? height / tile : 0;
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("tileset"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.8"));
    xml.writeAttribute(QStringLiteral("name"), from_utf8(name));
    xml.writeAttribute(QStringLiteral("tilewidth"), QString::number(tile));
    xml.writeAttribute(QStringLiteral("tileheight"), QString::number(tile));
    xml.writeAttribute(QStringLiteral("tilecount"), QString::number(static_cast<long long>(columns) * rows));
    xml.writeAttribute(QStringLiteral("columns"), QString::number(columns));
    xml.writeStartElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("source"), from_utf8(image_source));
    xml.writeAttribute(QStringLiteral("width"), QString::number(width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(height));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text.toStdString();
}

std::string tileset_image(const std::string& tileset_path)
{
    const MappedFile file(tileset_path, max_tileset_bytes);
    const std::span<const std::uint8_t> bytes = file.bytes();
    // fromRawData copies nothing: the mapped file must outlive the reader, and does, being
    // declared before it.
    QXmlStreamReader xml(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    // The image is the tileset's own, a child of the root: images of single
    // tiles (an image collection) name no sheet.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("tileset"))
        throw RuntimeError(tileset_path + ": not a Tiled tileset");
    QString source;
    while (source.isEmpty() && xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("image"))
            source = xml.attributes().value(QLatin1String("source")).toString();
        // Without this the next read would go down into a child, such as a tile element, and take
        // its image for the sheet's.
        xml.skipCurrentElement();
    }
    // Malformed XML also ends the loop without a source, so the parser's error is checked before a
    // missing image is reported.
    if (xml.hasError())
        throw RuntimeError(tileset_path + ": not a Tiled tileset (" + xml.errorString().toStdString() + ")");
    if (source.isEmpty())
        throw RuntimeError(tileset_path + ": the tileset names no image");
    const std::string image = QFile::encodeName(source).toStdString();
    // A relative source is joined as it stands: maps/town.tsx naming ../img/a.png gives
    // maps/../img/a.png.
    return image.starts_with('/') ? image : folder_part(tileset_path) + image;
}

void save_tileset(const BitmapSnapshot& snapshot, const std::string& tileset_path, int tile,
                  std::atomic<int>* rows_done)
{
    const std::string image_path = tileset_image_path(tileset_path);
    // Checked before anything is written, so a refused name leaves both files alone.
    const std::string image_name = file_part(image_path);
    // The tileset is XML, UTF-8 throughout: a name that is not UTF-8 could
    // not be found again from it.
    if (from_utf8(image_name).toUtf8().toStdString() != image_name)
        throw WriteError(tileset_path, "the image's name cannot be written in a tileset");
    save_snapshot(snapshot, image_path, rows_done);
    const std::string tileset_name = file_part(tileset_path);
    // Four characters are cut off unchecked, so the path must end in the suffix: town.tsx is named
    // town.
    write_file_atomically(tileset_path, tileset_text(tileset_name.substr(0, tileset_name.size() - 4), image_name,
                                                     snapshot.width, snapshot.height, tile));
}

}  // namespace platform
