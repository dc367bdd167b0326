#include "app/recovery_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "app/settings_format.h"

namespace app::recovery {

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are stored as they lie in memory");

constexpr char base_magic[8] = {'Q', 'L', 'X', 'R', 'C', 'V', '1', '\n'};
constexpr std::uint32_t record_magic = 0x4A52584Cu;  // "LXRJ"
// A name or a folder longer than this is no name of ours.
constexpr std::uint32_t max_text = 1u << 16;
// A record's flags: blank, before_base, the step's op in the second byte and
// its kind in the third.
constexpr std::uint32_t blank_flag = 1u;
constexpr std::uint32_t before_base_flag = 2u;
constexpr std::uint32_t known_flags = 0x00FFFF03u;

constexpr std::array<std::uint32_t, 256> crc_table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> table = crc_table();

class Writer {
public:
    void u32(std::uint32_t v) { raw(&v, 4); }
    void i32(std::int32_t v) { raw(&v, 4); }
    void u64(std::uint64_t v) { raw(&v, 8); }
    void i64(std::int64_t v) { raw(&v, 8); }
    void text(const std::string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
    void raw(const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); }
    std::string bytes;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    std::size_t offset() const { return at_; }
    std::size_t left() const { return bytes_.size() - at_; }
    std::uint32_t u32() { return get<std::uint32_t>(); }
    std::int32_t i32() { return get<std::int32_t>(); }
    std::uint64_t u64() { return get<std::uint64_t>(); }
    std::int64_t i64() { return get<std::int64_t>(); }
    std::string text()
    {
        const std::uint32_t size = u32();
        if (!ok_ || size > max_text || size > left()) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), size);
        at_ += size;
        return s;
    }
    const std::uint8_t* take(std::size_t size)
    {
        if (!ok_ || size > left()) {
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* p = bytes_.data() + at_;
        at_ += size;
        return p;
    }

private:
    template <typename T>
    T get()
    {
        T v{};
        if (const std::uint8_t* p = take(sizeof v))
            std::memcpy(&v, p, sizeof v);
        return v;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

std::string header_body(const Header& h)
{
    Writer w;
    w.i64(h.writer.pid);
    w.u64(h.writer.start_ticks);
    w.text(h.writer.boot_id);
    w.text(h.folder);
    w.text(h.edit_file_name);
    w.i64(h.changed_time);
    w.i32(h.width);
    w.i32(h.height);
    return w.bytes;
}

// The header block: magic, body length, body, CRC of the body. The reader is
// left after it.
std::optional<Header> parse_header(Reader& r)
{
    const std::uint8_t* magic = r.take(sizeof base_magic);
    if (!magic || std::memcmp(magic, base_magic, sizeof base_magic) != 0)
        return std::nullopt;
    const std::uint32_t size = r.u32();
    const std::uint8_t* body = r.ok() && size <= 4 * max_text ? r.take(size) : nullptr;
    const std::uint32_t crc = r.u32();
    if (!body || !r.ok() || crc32(0, body, size) != crc)
        return std::nullopt;
    Reader b(std::span<const std::uint8_t>(body, size));
    Header h;
    h.writer.pid = b.i64();
    h.writer.start_ticks = b.u64();
    h.writer.boot_id = b.text();
    h.folder = b.text();
    h.edit_file_name = b.text();
    h.changed_time = b.i64();
    h.width = b.i32();
    h.height = b.i32();
    if (!b.ok() || b.left() != 0 || !platform::image_size_allowed(h.width, h.height))
        return std::nullopt;
    return h;
}

// A name QLX.INI could not hold (a forged copy, or one from before names were
// checked) does not come back: the sheet does, without a name.
void take_name(std::string name, Recovered& sheet)
{
    if (storable_in_settings(name)) {
        sheet.header.edit_file_name = std::move(name);
        sheet.name_refused = false;
    } else {
        sheet.header.edit_file_name.clear();
        sheet.name_refused = true;
    }
}

// Whether a change starts a new white sheet before its pieces go in, as the
// reader rebuilds the sheet.
bool remakes_sheet(const Change& change, int width, int height)
{
    return change.blank || change.width != width || change.height != height;
}

// A record's body, checked whole: its change without the pixels, and where
// each piece's pixels lie in the body.
struct Placed {
    platform::PixelRect area;
    const std::uint8_t* pixels;
};
struct ParsedRecord {
    Change change;
    std::vector<Placed> placed;
};

// False when the body does not hold together (then nothing of it counts).
bool parse_record(std::span<const std::uint8_t> body, std::uint32_t sequence, ParsedRecord& out)
{
    Reader b(body);
    if (b.u32() != sequence)
        return false;
    Change& c = out.change;
    c.changed_time = b.i64();
    c.edit_file_name = b.text();
    c.width = b.i32();
    c.height = b.i32();
    const std::uint32_t flags = b.u32();
    c.blank = (flags & blank_flag) != 0;
    c.before_base = (flags & before_base_flag) != 0;
    const std::uint32_t op = (flags >> 8) & 0xFFu;
    c.op = static_cast<StepOp>(op);
    c.step_kind = static_cast<int>((flags >> 16) & 0xFFu);
    const std::uint32_t count = b.u32();
    // Each piece takes at least its 16 bytes of place and size.
    if (!b.ok() || (flags & ~known_flags) != 0 || op > static_cast<std::uint32_t>(StepOp::Redone) ||
        !platform::image_size_allowed(c.width, c.height) || count > b.left() / 16)
        return false;
    // The step a base holds changes nothing of it.
    if (c.before_base && (c.blank || c.op != StepOp::Made))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        Placed p{};
        p.area.x = b.i32();
        p.area.y = b.i32();
        p.area.width = b.i32();
        p.area.height = b.i32();
        if (!b.ok() || !platform::inside(p.area, c.width, c.height))
            return false;
        p.pixels = b.take(p.area.pixel_count() * 4);
        if (!p.pixels)
            return false;
        out.placed.push_back(p);
    }
    return b.left() == 0;
}

// The pixels of a checked record, straight from the copy's bytes (which need
// not be aligned for 32-bit values) into the sheet.
void put_pieces(const ParsedRecord& record, Recovered& sheet)
{
    const int width = record.change.width;
    for (const Placed& p : record.placed)
        for (int row = 0; row < p.area.height; ++row)
            std::memcpy(sheet.pixels.data() + static_cast<std::size_t>(p.area.y + row) * width + p.area.x,
                        p.pixels + static_cast<std::size_t>(row) * p.area.width * 4,
                        static_cast<std::size_t>(p.area.width) * 4);
}

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

bool apply_change(const Change& change, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    if (change.width == 0 && change.height == 0 && change.pieces.empty())
        return true;
    if (!platform::image_size_allowed(change.width, change.height))
        return false;
    for (const platform::Patch& p : change.pieces)
        if (!platform::inside(p.area, change.width, change.height) || p.pixels.size() != p.area.pixel_count())
            return false;
    if (remakes_sheet(change, width, height)) {
        pixels.assign(static_cast<std::size_t>(change.width) * static_cast<std::size_t>(change.height), 0xFFFFFFFFu);
        width = change.width;
        height = change.height;
    }
    for (const platform::Patch& p : change.pieces)
        platform::copy_rows_in(p.pixels.data(), p.area, pixels.data(), width);
    return true;
}

std::string base_head(const Header& header)
{
    const std::string body = header_body(header);
    Writer w;
    w.raw(base_magic, sizeof base_magic);
    w.u32(static_cast<std::uint32_t>(body.size()));
    w.raw(body.data(), body.size());
    w.u32(crc32(0, body.data(), body.size()));
    return w.bytes;
}

std::string base_tail(std::uint32_t pixel_crc)
{
    Writer w;
    w.u32(pixel_crc);
    return w.bytes;
}

std::string encode_record(std::uint32_t sequence, const Change& change)
{
    Writer body;
    body.u32(sequence);
    body.i64(change.changed_time);
    body.text(change.edit_file_name);
    body.i32(change.width);
    body.i32(change.height);
    body.u32((change.blank ? blank_flag : 0u) | (change.before_base ? before_base_flag : 0u) |
             (static_cast<std::uint32_t>(change.op) << 8) |
             ((static_cast<std::uint32_t>(change.step_kind) & 0xFFu) << 16));
    body.u32(static_cast<std::uint32_t>(change.pieces.size()));
    for (const platform::Patch& p : change.pieces) {
        body.i32(p.area.x);
        body.i32(p.area.y);
        body.i32(p.area.width);
        body.i32(p.area.height);
        body.raw(p.pixels.data(), p.pixels.size() * 4);
    }
    Writer w;
    w.u32(record_magic);
    w.u32(static_cast<std::uint32_t>(body.bytes.size()));
    w.raw(body.bytes.data(), body.bytes.size());
    w.u32(crc32(0, body.bytes.data(), body.bytes.size()));
    return w.bytes;
}

std::optional<Header> read_header(std::span<const std::uint8_t> bytes)
{
    Reader r(bytes);
    return parse_header(r);
}

namespace {

// A copy checked whole: its header, its base's pixels where they lie, and
// its records up to the first that is cut short or damaged.
struct Parsed {
    Header header;
    const std::uint8_t* pixels = nullptr;
    Damage damage = Damage::None;
    std::vector<ParsedRecord> records;
};

bool all_zero(const std::uint8_t* p, std::size_t n)
{
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

std::optional<Parsed> parse_copy(std::span<const std::uint8_t> bytes, std::string& problem)
{
    Reader r(bytes);
    const std::optional<Header> header = parse_header(r);
    if (!header) {
        problem = "the header is damaged";
        return std::nullopt;
    }
    Parsed parsed;
    parsed.header = *header;
    const std::size_t pixel_bytes =
        static_cast<std::size_t>(header->width) * static_cast<std::size_t>(header->height) * 4;
    parsed.pixels = r.take(pixel_bytes);
    const std::uint32_t crc = r.u32();
    if (!parsed.pixels || !r.ok()) {
        problem = "the sheet is cut short";
        return std::nullopt;
    }
    // Damaged pixels are still the best there is of the sheet: they are read
    // as they are, and the damage is told.
    if (crc32(0, parsed.pixels, pixel_bytes) != crc)
        parsed.damage = Damage::Sheet;

    // The journal: a record cut short is where the writer was stopped (a
    // kill leaves a prefix of what it appended, a power cut perhaps zeros);
    // a complete one that fails its checksum is damage. Whatever follows
    // either is not trusted.
    for (std::uint32_t sequence = 1; r.left() > 0; ++sequence) {
        const std::size_t at = r.offset();
        if (r.left() < 8)
            break;
        const std::uint32_t magic = r.u32();
        const std::uint32_t size = r.u32();
        if (magic != record_magic) {
            if (!all_zero(bytes.data() + at, bytes.size() - at))
                parsed.damage = Damage::Journal;
            break;
        }
        if (size > r.left() || r.left() - size < 4)
            break;
        const std::uint8_t* body = r.take(size);
        const std::uint32_t body_crc = r.u32();
        ParsedRecord record;
        if (crc32(0, body, size) != body_crc ||
            !parse_record(std::span<const std::uint8_t>(body, size), sequence, record)) {
            parsed.damage = Damage::Journal;
            break;
        }
        parsed.records.push_back(std::move(record));
    }
    return parsed;
}

}  // namespace

ReadResult read_copy(std::span<const std::uint8_t> bytes, bool with_pixels)
{
    std::string problem;
    std::optional<Parsed> parsed = parse_copy(bytes, problem);
    if (!parsed)
        return {std::nullopt, problem};
    const Header& header = parsed->header;
    const std::size_t pixel_bytes =
        static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height) * 4;

    // A blank sheet or a new size makes everything before it moot, so only
    // the pixels from the last such record on are put in, into one sheet made
    // once. Reading costs the sheet it ends with and time in proportion to
    // the file, whatever it holds.
    const std::vector<ParsedRecord>& records = parsed->records;
    int width = header.width;
    int height = header.height;
    std::size_t restart = 0;  // the first record whose sheet is made anew, or none (0 with reset false)
    bool reset = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Change& c = records[i].change;
        if (remakes_sheet(c, width, height)) {
            restart = i;
            reset = true;
            width = c.width;
            height = c.height;
        }
    }

    Recovered sheet;
    sheet.header = header;
    sheet.damage = parsed->damage;
    take_name(header.edit_file_name, sheet);
    if (with_pixels && reset) {
        sheet.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFFFFFFFFu);
    } else if (with_pixels) {
        sheet.pixels.resize(pixel_bytes / 4);
        std::memcpy(sheet.pixels.data(), parsed->pixels, pixel_bytes);
    }
    sheet.header.width = width;
    sheet.header.height = height;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (with_pixels && (!reset || i >= restart) && !records[i].change.before_base)
            put_pieces(records[i], sheet);
        take_name(records[i].change.edit_file_name, sheet);
        sheet.header.changed_time = records[i].change.changed_time;
        sheet.records += 1;
    }
    return {std::move(sheet), {}};
}

std::optional<Journal> read_journal(std::span<const std::uint8_t> bytes)
{
    std::string problem;
    std::optional<Parsed> parsed = parse_copy(bytes, problem);
    if (!parsed)
        return std::nullopt;
    Journal journal;
    journal.width = parsed->header.width;
    journal.height = parsed->header.height;
    journal.base_pixels = parsed->pixels;
    for (ParsedRecord& record : parsed->records) {
        JournalEntry entry;
        entry.change = std::move(record.change);
        for (const Placed& p : record.placed)
            entry.pieces.push_back({p.area, p.pixels});
        journal.entries.push_back(std::move(entry));
    }
    return journal;
}

}  // namespace app::recovery
