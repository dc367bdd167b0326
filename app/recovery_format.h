#pragma once
// The layout of a recovery copy of the edit sheet: a base (who wrote it, for
// which working folder, the edit file's name and the whole sheet) followed by
// a journal of records, one per completed change, each replacing rectangles
// of pixels. Every part carries a CRC-32, so a copy cut short anywhere reads
// back as the base plus the records that were complete, and nothing else.
//
// Plain C++ without the toolkit, so that the reader can be fuzzed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/run_identity.h"
#include "platform/image/pixel_rect.h"

namespace app::recovery {

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size);

struct Header {
    platform::RunIdentity writer;
    std::string folder;             // the working folder the copy belongs with
    std::string edit_file_name;     // possibly empty
    std::int64_t changed_time = 0;  // seconds since 1970, when the sheet last changed
    int width = 0;
    int height = 0;
};

// Pixels are the sheet's 0xAARRGGBB values as they are, alpha included.
// A copy holds no sheet larger than a bitmap object does.

// What the edit history did with a change, so that a reader can rebuild the
// history along with the sheet: a new step (of the history's kind, as its
// number), an undo or redo of the step next to the history's position, or
// nothing the history kept (then the history rebuilt so far goes).
enum class StepOp : std::uint8_t { None = 0, Made = 1, Undone = 2, Redone = 3 };

// One completed change: rectangles of the sheet's pixels. A size different
// from the sheet's, or blank, makes a new white sheet of that size before the
// pieces are put in; a size of 0 changes no pixels (the name or time only).
// A change before_base changes no pixels either: it is the step the base
// already holds, and its pieces are what that step replaced (what undoing it
// puts back).
struct Change {
    std::int64_t changed_time = 0;
    std::string edit_file_name;
    int width = 0;
    int height = 0;
    bool blank = false;
    StepOp op = StepOp::None;
    int step_kind = 0;
    bool before_base = false;
    std::vector<platform::Patch> pieces;
};

// The pixels of one change put into a sheet of width x height pixels, as the
// reader rebuilds the sheet from a base and its records. False, the sheet
// untouched, when the change
// does not fit (a size out of range, a piece not inside it or with other than
// its number of pixels).
bool apply_change(const Change& change, int& width, int& height, std::vector<std::uint32_t>& pixels);

// The base without its pixels, and after them the checksum of the pixels:
// a base is base_head(h), then width * height * 4 bytes of pixels, then
// base_tail(crc32 of those bytes).
std::string base_head(const Header& header);
std::string base_tail(std::uint32_t pixel_crc);
std::string encode_record(std::uint32_t sequence, const Change& change);

// Where a copy is damaged (not merely cut short, as a kill leaves it): the
// base's pixels fail their checksum (they are read as they are), or a record
// in the middle of the journal does (the journal is read up to it, the last
// good step, and no further).
enum class Damage { None, Sheet, Journal };

struct Recovered {
    Header header;  // as after the last complete record
    std::vector<std::uint32_t> pixels;
    int records = 0;
    // The copy named the sheet's file with a name that no dialog would take
    // (a quote, CR, LF or NUL): the name was left out.
    bool name_refused = false;
    Damage damage = Damage::None;
};

// The header alone (who wrote it, for which folder), or nothing when the
// bytes do not start with a valid one.
std::optional<Header> read_header(std::span<const std::uint8_t> bytes);

// The sheet as the copy holds it, or the reason it cannot be read: the base
// must be whole and sound; the journal ends at its first record that is cut
// short or fails its checksum.
// Without pixels, the copy is checked all the same (every checksum, every
// record) and the result holds all but the pixels: what a question about the
// copy needs, at no cost in memory.
struct ReadResult {
    std::optional<Recovered> sheet;
    std::string problem;
};
ReadResult read_copy(std::span<const std::uint8_t> bytes, bool with_pixels = true);

// The copy as its parts, for rebuilding the edit history: the base's pixels
// and every record read_copy takes, each piece's pixels where they lie in the
// bytes (4 bytes a pixel, not aligned). Nothing when the base cannot be read.
struct JournalPiece {
    platform::PixelRect area;
    const std::uint8_t* pixels = nullptr;
};
struct JournalEntry {
    Change change;  // without pieces
    std::vector<JournalPiece> pieces;
};
struct Journal {
    int width = 0;
    int height = 0;
    const std::uint8_t* base_pixels = nullptr;
    std::vector<JournalEntry> entries;
};
std::optional<Journal> read_journal(std::span<const std::uint8_t> bytes);

}  // namespace app::recovery
