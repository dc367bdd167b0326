#include "app/settings_format.h"

#include "platform/text_fields.h"

namespace app {

SettingsContent parse_settings(std::string_view text)
{
    SettingsContent content;
    platform::FieldReader reader(text);
    std::string field;
    while (reader.next(field)) {
        if (field == "END") {
            if (reader.next(field))
                content.edit_file_name = field;
            break;
        }
        content.material_files.push_back(field);
    }
    return content;
}

std::string format_settings(const std::vector<std::string>& material_files, std::size_t count,
                            const std::string& edit_file_name)
{
    std::string text;
    for (std::size_t i = 0; i < count && i < material_files.size(); ++i)
        text += '"' + material_files[i] + "\",";
    text += "END,\"" + edit_file_name + "\"\r\n";
    return text;
}

bool storable_in_settings(std::string_view name) { return name.find_first_of("\"\r\n") == std::string_view::npos; }

}  // namespace app
