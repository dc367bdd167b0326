#pragma once
// Images of the formats we have no reader of our own for, read through the
// toolkit's image readers and handed over without a copy.
#include <string>

#include "platform/image/sheet_formats.h"

namespace platform {

// format names the toolkit's reader to use ("png"), or is nullptr to let the
// toolkit tell by the content. Throws a RuntimeError naming path when the
// image cannot be read or is too large.
DecodedSheet read_with_toolkit(const MappedFile& file, const std::string& path, const char* format);

}  // namespace platform
