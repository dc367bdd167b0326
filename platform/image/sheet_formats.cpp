#include "platform/image/sheet_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace platform {

namespace {

// In the order they are asked: the first that recognises a file reads it,
// the first whose name a file has writes it.
const std::array<const SheetFormat*, 2>& formats()
{
    static const std::array<const SheetFormat*, 2> list{&bmp_format(), &png_format()};
    return list;
}

}  // namespace

const SheetFormat* format_reading(std::span<const std::uint8_t> bytes)
{
    for (const SheetFormat* format : formats())
        if (format->recognises(bytes))
            return format;
    return nullptr;
}

const SheetFormat& format_writing(const std::string& path)
{
    for (const SheetFormat* format : formats())
        if (format->names(path))
            return *format;
    return bmp_format();
}

bool has_extension(const std::string& path, const char* extension)
{
    const std::size_t length = std::strlen(extension);
    if (path.size() < length)
        return false;
    return std::equal(path.end() - static_cast<std::ptrdiff_t>(length), path.end(), extension,
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace platform
