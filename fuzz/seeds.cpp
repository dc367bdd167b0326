/*
 * Builds starting inputs for the fuzz targets in memory: bitmaps, settings files and recovery
 * copies, returned as file names with their bytes. Bitmaps are described by a Layout and put
 * together by the tests' builder. Settings come from the application's own writer or from literal
 * text, and recovery copies from its record encoders, one of them cut short. The three functions
 * are independent and may be called in any order.
 */
#include "fuzz/seeds.h"

#include <cstdint>

#include "app/recovery_format.h"
#include "app/settings_format.h"
#include "tests/platform/bmp_builder.h"

namespace fuzz {

namespace {

using test::bmp::Bytes;
using test::bmp::Layout;

// The length comes from the iterators, so zero bytes inside a file do not end the string.
std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::vector<Seed> bitmap_seeds()
{
    std::vector<Seed> seeds;
    const int width = 5, height = 3;
    // The value depends on the pixel's place, so that misplaced pixels can be told apart. The
    // arithmetic is unsigned and wraps past 32 bits.
    auto value = [](int x, int y) { return static_cast<std::uint32_t>(x * 2654435761u + y * 40503u); };
    for (unsigned header : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        for (unsigned bpp : {1u, 2u, 4u, 8u, 16u, 24u, 32u}) {
            Layout s;
            s.header_size = header;
            s.width = width;
            // A negative height means rows stored from the top down. The 12-byte header has
            // unsigned sizes and cannot say so, hence its positive height; the flag given to
            // pack_rows below must follow the same rule.
            s.height = header == 12 ? height : -height;
            s.bpp = bpp;
            if (bpp <= 8)
                for (unsigned i = 0; i < (1u << bpp); ++i)
                    s.palette.push_back(i * 0x010305u);
            s.pixel_data = test::bmp::pack_rows(width, height, bpp, header != 12, value);
            const std::string name = "h" + std::to_string(header) + "_" + std::to_string(bpp);
            seeds.push_back({name + ".bmp", text(test::bmp::build(s))});
            // Compression 3 means bit fields. The 12- and 16-byte headers have no compression
            // field, and in the 64-byte one the value 3 means something else.
            if ((bpp == 16 || bpp == 32) && header >= 40 && header != 64) {
                s.compression = 3;
                // Red, green, blue, alpha: 5-6-5 bits without alpha, or 10-10-10 with two bits of
                // alpha on top. The pixel data stays that of the plain file.
                s.masks = bpp == 16 ? std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F, 0}
                                    : std::vector<std::uint32_t>{0x3FF00000, 0x000FFC00, 0x3FF, 0xC0000000};
                seeds.push_back({name + "_fields.bmp", text(test::bmp::build(s))});
            }
        }

    Layout rle;
    rle.width = 6;
    rle.height = 4;
    rle.bpp = 8;
    rle.compression = 1;
    for (unsigned i = 0; i < 16; ++i)
        rle.palette.push_back(i * 0x100F07u);
    // Three pixels of 1, then three literal ones (2, 2, 3) and a padding byte fill the first row.
    // After the end of line, a delta moves 2 right and 1 row on, two pixels of 0 follow, and the
    // last row is six of 3 before the end marker.
    rle.pixel_data = {3, 1, 0, 3, 2, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 0, 0, 0, 6, 3, 0, 1};
    seeds.push_back({"rle8.bmp", text(test::bmp::build(rle))});
    // The data stops in the second row with no end marker.
    rle.pixel_data = {4, 5, 0, 0, 2, 6};
    seeds.push_back({"rle8_early_end.bmp", text(test::bmp::build(rle))});

    // A large image that a few deltas describe: valid, though its stream is tiny.
    Layout deltas = rle;
    deltas.width = 1024;
    deltas.height = 1024;
    // The run of 4 and the deltas lead to column 4 + 3 x 255 + 200 = 969 and row 965, so the run
    // of 8 still lies inside the image.
    deltas.pixel_data = {4, 1, 0, 2, 255, 255, 0, 2, 255, 255, 0, 2, 255, 255, 0, 2, 200, 200, 8, 2, 0, 0, 0, 1};
    seeds.push_back({"rle8_deltas_1024.bmp", text(test::bmp::build(deltas))});
    // One pixel more than any loader accepts, in the same few bytes.
    deltas.width = 16385;
    deltas.height = 16384;
    deltas.pixel_data = {0, 1};
    seeds.push_back({"rle8_claim_past_limit.bmp", text(test::bmp::build(deltas))});

    rle.bpp = 4;
    rle.compression = 2;
    // A run's byte holds two colours in turn: 4, 0x12 gives 1, 2, 1, 2. The three literal pixels
    // 5, 6, 7 take two bytes, already an even count, so no padding follows.
    rle.pixel_data = {4, 0x12, 0, 0, 0, 3, 0x56, 0x70, 2, 0x89, 0, 0, 0, 2, 1, 1, 2, 0xAB, 0, 1};
    seeds.push_back({"rle4.bmp", text(test::bmp::build(rle))});
    return seeds;
}

std::vector<Seed> settings_seeds()
{
    const std::vector<std::string> names = {"C:\\chips\\town.bmp", "C:\\chips\\cave.bmp"};
    // The literal of mark_then_quote_inside.ini is split because an a straight after \xBF would be
    // read as part of the hex escape.
    return {
        {"two.ini", app::format_settings(names, names.size(), "C:\\maps\\sheet1.bmp")},
        {"empty_list.ini", app::format_settings({}, 0, "")},
        {"chip_size.ini", app::format_settings(names, names.size(), "C:\\maps\\sheet1.bmp", 16)},
        {"lines.ini", "\"a.bmp\"\r\nEND\r\n\"b.bmp\"\r\n"},
        {"unquoted.ini", "  a.bmp ,C:\\x.bmp,\"end\",\"END\",b\r\n"},
        {"truncated.ini", "\"a\",\"b"},
        // Hand-edited files that once lost names when written back.
        {"byte_order_mark.ini", "\xEF\xBB\xBF\"/chips/town.bmp\",END,\"/maps/sheet1.bmp\"\r\n"},
        {"tab_before_quote.ini", "\t\"/chips/town.bmp\",\t\"/chips/cave.bmp\",END,\t\"/maps/sheet1.bmp\"\r\n"},
        {"quote_inside.ini", "/chips/say\"hi\".bmp,END,/maps/a\"b.bmp\r\n"},
        {"mark_then_quote_inside.ini",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a\"b.bmp,END,\"\"\r\n"},
        {"not_utf8.ini", "\"/chips/bad\xff.bmp\",END,\"/maps/bad\xff.bmp\"\r\n"},
    };
}

std::vector<Seed> recovery_seeds()
{
    app::recovery::Header header;
    header.writer = {4242, "0b7c-boot", 98765};
    header.folder = "/home/someone/maps";
    header.edit_file_name = "/home/someone/maps/town.bmp";
    header.changed_time = 1700000000;
    header.width = 6;
    header.height = 4;
    // Must hold width x height pixels of the header, 6 x 4 = 24.
    const std::vector<std::uint32_t> pixels(24, 0xFFFFFFFFu);
    std::string base = app::recovery::base_head(header);
    base.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    // The checksum covers the same 96 bytes that were just appended.
    base += app::recovery::base_tail(app::recovery::crc32(0, pixels.data(), pixels.size() * 4));

    app::recovery::Change stroke;
    stroke.edit_file_name = header.edit_file_name;
    stroke.width = 6;
    stroke.height = 4;
    // The number of colours has to match the area: 2 x 2 takes 4, and 2 x 1 below takes 2.
    stroke.pieces.push_back({{1, 1, 2, 2}, std::vector<std::uint32_t>(4, 0xFF102030u)});
    stroke.pieces.push_back({{4, 0, 2, 1}, std::vector<std::uint32_t>(2, 0x80405060u)});
    app::recovery::Change cleared = stroke;
    cleared.pieces.clear();
    cleared.blank = true;
    app::recovery::Change resized = stroke;
    resized.width = 3;
    resized.height = 5;
    resized.edit_file_name.clear();
    // Row 4 is the last of the new height 5; it would lie outside the old sheet of 4 rows.
    resized.pieces = {{{0, 4, 3, 1}, std::vector<std::uint32_t>(3, 0xFF708090u)}};
    // Losing its last 5 bytes leaves the one record incomplete while the base before it stays
    // whole.
    const std::string torn = base + app::recovery::encode_record(1, stroke);
    return {
        {"base.qlxr", base},
        {"journal.qlxr", base + app::recovery::encode_record(1, stroke) + app::recovery::encode_record(2, cleared) +
                             app::recovery::encode_record(3, resized)},
        {"torn.qlxr", torn.substr(0, torn.size() - 5)},
    };
}

}  // namespace fuzz
