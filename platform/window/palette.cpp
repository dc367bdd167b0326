/*
 * Looks up one of sixteen fixed colours, held without alpha, and checks the index first so that no
 * read goes outside the table.
 */
#include "platform/window/palette.h"

#include <string>

#include "platform/runtime_error.h"

namespace platform {

std::uint32_t palette_colour(int index)
{
    static constexpr std::uint32_t colours[16] = {
        0x000000, 0x808080, 0x000080, 0x0000FF, 0x800000, 0xFF0000, 0x800080, 0xFF00FF,
        0x008000, 0x00FF00, 0x008080, 0x00FFFF, 0x808000, 0xFFFF00, 0xC0C0C0, 0xFFFFFF,
    };
    if (index < 0 || index > 15)
        throw RuntimeError("no palette colour " + std::to_string(index));
    return colours[index];
}

}  // namespace platform
