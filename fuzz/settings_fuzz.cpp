// Bytes to the field reader and the settings parser. The reader must consume
// at least one byte per field; whatever the parser read must come back
// unchanged through the writer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/settings_format.h"
#include "platform/files/text_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    platform::FieldReader reader(text);
    std::string field;
    std::size_t fields = 0;
    while (reader.next(field))
        if (++fields > size || field.size() > size)
            std::abort();
    if (!reader.at_end())
        std::abort();

    const app::SettingsContent content = app::parse_settings(text);
    const std::string written = app::format_settings(content.material_files, content.material_files.size(),
                                                     content.edit_file_name, content.chip_pixels);
    const app::SettingsContent again = app::parse_settings(written);
    if (again.material_files != content.material_files || again.edit_file_name != content.edit_file_name ||
        again.chip_pixels != content.chip_pixels)
        std::abort();
    return 0;
}
