// Bytes to the recovery copy's reader: whatever it returns must hold together
// (a header that reads alone, a sheet of its stated size, a name the settings
// file can hold, a name left out only when said), and reading a copy cut
// anywhere must never give more records than the whole one. The journal the
// history is rebuilt from holds the same records, each piece inside the copy.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "app/recovery_format.h"
#include "app/settings_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const app::recovery::ReadResult result = app::recovery::read_copy(bytes);
    if (!result.sheet) {
        if (result.problem.empty())
            std::abort();
        return 0;
    }
    const app::recovery::Recovered& sheet = *result.sheet;
    if (!app::recovery::read_header(bytes) || sheet.header.width <= 0 || sheet.header.height <= 0 ||
        sheet.pixels.size() != static_cast<std::size_t>(sheet.header.width) * sheet.header.height)
        std::abort();
    if (!app::storable_in_settings(sheet.header.edit_file_name) ||
        (sheet.name_refused && !sheet.header.edit_file_name.empty()))
        std::abort();
    const std::optional<app::recovery::Journal> journal = app::recovery::read_journal(bytes);
    if (!journal || journal->entries.size() != static_cast<std::size_t>(sheet.records))
        std::abort();
    for (const app::recovery::JournalEntry& entry : journal->entries)
        for (const app::recovery::JournalPiece& piece : entry.pieces)
            if (piece.pixels < data ||
                static_cast<std::size_t>(piece.pixels - data) + piece.area.pixel_count() * 4 > size)
                std::abort();
    const app::recovery::ReadResult shorter = app::recovery::read_copy(bytes.first(size - size / 7));
    if (shorter.sheet && shorter.sheet->records > sheet.records)
        std::abort();
    return 0;
}
