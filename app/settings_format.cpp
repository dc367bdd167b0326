#include "app/settings_format.h"

#include <string>

#include "platform/files/text_fields.h"

namespace app {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A name that holds a quote cannot be quoted; the reader gives such names only
// from unquoted fields, so they go back unquoted. Anything else is quoted.
bool written_unquoted(std::string_view name) { return name.find('"') != std::string_view::npos; }

void append_field(std::string& text, const std::string& name)
{
    if (!written_unquoted(name)) {
        text += '"' + name + '"';
        return;
    }
    // A byte order mark at the very start of the file is skipped when read.
    if (text.empty() && name.starts_with(byte_order_mark))
        text += ' ';
    text += name;
}

constexpr std::string_view chip_record = "CHIP";
constexpr std::size_t chip_digits = 6;

// The whole number of the first CHIP record among the fields left, or 0.
int read_chip_record(platform::FieldReader& reader)
{
    std::string field;
    while (reader.next(field)) {
        if (field != chip_record)
            continue;
        if (!reader.next(field) || field.empty() || field.size() > chip_digits ||
            field.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return std::stoi(field);
    }
    return 0;
}

}  // namespace

SettingsContent parse_settings(std::string_view text)
{
    // Some editors start a file with a UTF-8 byte order mark; it is no part of a name.
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    SettingsContent content;
    platform::FieldReader reader(text);
    std::string field;
    while (reader.next(field)) {
        if (field == "END") {
            if (reader.next(field))
                content.edit_file_name = field;
            content.chip_pixels = read_chip_record(reader);
            break;
        }
        content.material_files.push_back(field);
    }
    return content;
}

std::size_t count_material_names(std::string_view text, std::size_t limit)
{
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    platform::FieldReader reader(text);
    std::string field;
    std::size_t count = 0;
    while (count <= limit && reader.next(field) && field != "END")
        ++count;
    return count;
}

std::string format_settings(const std::vector<std::string>& material_files, std::size_t count,
                            const std::string& edit_file_name, int chip_pixels)
{
    std::string text;
    for (std::size_t i = 0; i < count && i < material_files.size(); ++i) {
        append_field(text, material_files[i]);
        text += ',';
    }
    text += "END,";
    append_field(text, edit_file_name);
    if (chip_pixels > 0)
        text += "," + std::string(chip_record) + "," + std::to_string(chip_pixels);
    text += "\r\n";
    return text;
}

bool storable_in_settings(std::string_view name)
{
    // A NUL ends the name wherever the system reads it: the file opened would
    // be another one than the name shown.
    return name.find_first_of(std::string_view("\"\r\n\0", 4)) == std::string_view::npos;
}

}  // namespace app
