#pragma once
// The program's UTF-8 text as the toolkit's strings.
#include <QString>

#include <string_view>

namespace platform {

inline QString from_utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace platform
