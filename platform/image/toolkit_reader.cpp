#include "platform/image/toolkit_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <memory>
#include <span>

#include "platform/files/file_io.h"
#include "platform/image/image_claims.h"
#include "platform/image/pixel_rect.h"
#include "platform/runtime_error.h"

namespace platform {

DecodedSheet read_with_toolkit(const MappedFile& file, const std::string& path, const char* format)
{
    const std::span<const std::uint8_t> data = file.bytes();
    // The toolkit's image and ours are both held at the peak, so an image it
    // decodes may have half the pixels of a bitmap file. The size is checked
    // before decoding wherever the header tells it.
    auto toolkit_size_allowed = [](std::int64_t width, std::int64_t height) {
        return image_size_allowed(width, height) && width * height <= max_image_pixels / 2;
    };
    if (const auto claim = claimed_image_size(data); claim && !toolkit_size_allowed(claim->width, claim->height))
        throw RuntimeError(path + ": image too large");
    const QByteArray array =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    QBuffer buffer;
    buffer.setData(array);
    if (!buffer.open(QIODevice::ReadOnly))
        throw RuntimeError(path + ": cannot read");
    // A format named goes straight to its reader, without asking every
    // format plugin whether it reads the data.
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    QImageReader::setAllocationLimit(static_cast<int>(max_image_pixels * 4 >> 20));  // MB
    const QSize claimed = reader.size();
    if (claimed.isValid() && !toolkit_size_allowed(claimed.width(), claimed.height()))
        throw RuntimeError(path + ": image too large");
    QImage image = reader.read();
    if (image.isNull())
        throw RuntimeError(path + ": " + reader.errorString().toStdString());
    if (!file.intact())
        throw RuntimeError(path + ": the file shrank while it was read");
    if (!toolkit_size_allowed(image.width(), image.height()))
        throw RuntimeError(path + ": image too large");
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format layout = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;

    // The toolkit's image becomes ours: converted where it stands when it has
    // another layout (in place where the pixel size stays), never copied.
    if (image.format() != layout)
        image.convertTo(layout);
    if (image.isNull() || image.format() != layout || image.bytesPerLine() != static_cast<qsizetype>(image.width()) * 4)
        throw RuntimeError(path + ": cannot convert the image");
    auto held = std::make_shared<QImage>(std::move(image));
    auto* pixels = reinterpret_cast<std::uint32_t*>(held->bits());
    return {held->width(), held->height(), held, pixels, alpha};
}

}  // namespace platform
