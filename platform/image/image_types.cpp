#include "platform/image/image_types.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <set>
#include <span>

#include "platform/image/bitmap.h"
#include "platform/image/bmp_decoder.h"

namespace platform {

namespace {

// Enough for every reader to tell its files by their start.
constexpr qsizetype head_bytes = 4096;

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::vector<ImageType> readable_image_types()
{
    std::set<std::string> seen{"bmp", "png"};
    // A media type groups the names its reader answers to; a reader that
    // names no media type is a type of its own.
    std::vector<ImageType> others;
    const auto add = [&seen, &others](const QList<QByteArray>& formats) {
        ImageType type;
        for (const QByteArray& format : formats) {
            std::string suffix = format.toLower().toStdString();
            if (seen.insert(suffix).second)
                type.suffixes.push_back(std::move(suffix));
        }
        if (type.suffixes.empty())
            return;
        // Named by its longest name: JPEG rather than JPG.
        type.name =
            upper(*std::max_element(type.suffixes.begin(), type.suffixes.end(),
                                    [](const std::string& a, const std::string& b) { return a.size() < b.size(); }));
        others.push_back(std::move(type));
    };
    for (const QByteArray& media : QImageReader::supportedMimeTypes())
        add(QImageReader::imageFormatsForMimeType(media));
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        add({format});
    std::sort(others.begin(), others.end(), [](const ImageType& a, const ImageType& b) { return a.name < b.name; });
    std::vector<ImageType> types{{"BMP", {"bmp"}}, {"PNG", {"png"}}};
    types.insert(types.end(), others.begin(), others.end());
    return types;
}

bool looks_like_image_file(const std::string& path)
{
    // Opened without blocking, and read only when it is a regular file: a
    // named pipe put in the file's place must not stall the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    QByteArray head(head_bytes, Qt::Uninitialized);
    struct stat info {};
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        do
            got = ::read(fd, head.data(), head.size());
        while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got <= 0)
        return false;
    head.truncate(static_cast<qsizetype>(got));
    const std::span first(reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(got));
    // One that claims a size the loader refuses would only be a blank sheet.
    if (!size_claim_loadable(first))
        return false;
    if (bmp::looks_like_bmp(first))
        return true;
    // Told by the contents alone, as the loader tells them: a name's suffix
    // says nothing.
    QBuffer buffer(&head);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

}  // namespace platform
