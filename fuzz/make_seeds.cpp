// Writes the seed corpora for the fuzz targets into DIR/bmp, DIR/settings and
// DIR/recovery: small bitmaps of every header, depth, bit-field and RLE
// variant the decoder knows, settings files of each shape the reader meets,
// and recovery copies with journals of each kind of record.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/recovery_format.h"
#include "app/settings_format.h"
#include "tests/platform/bmp_builder.h"

namespace {

namespace fs = std::filesystem;
using test::bmp::Bytes;
using test::bmp::Layout;

void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write(const fs::path& path, const Bytes& bytes) { write(path, std::string(bytes.begin(), bytes.end())); }

void bitmap_seeds(const fs::path& dir)
{
    const int width = 5, height = 3;
    auto value = [](int x, int y) { return static_cast<std::uint32_t>(x * 2654435761u + y * 40503u); };
    for (unsigned header : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        for (unsigned bpp : {1u, 2u, 4u, 8u, 16u, 24u, 32u}) {
            Layout s;
            s.header_size = header;
            s.width = width;
            s.height = header == 12 ? height : -height;
            s.bpp = bpp;
            if (bpp <= 8)
                for (unsigned i = 0; i < (1u << bpp); ++i)
                    s.palette.push_back(i * 0x010305u);
            s.pixel_data = test::bmp::pack_rows(width, height, bpp, header != 12, value);
            write(dir / ("h" + std::to_string(header) + "_" + std::to_string(bpp) + ".bmp"), test::bmp::build(s));
            if ((bpp == 16 || bpp == 32) && header >= 40 && header != 64) {
                s.compression = 3;
                s.masks = bpp == 16 ? std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F, 0}
                                    : std::vector<std::uint32_t>{0x3FF00000, 0x000FFC00, 0x3FF, 0xC0000000};
                write(dir / ("h" + std::to_string(header) + "_" + std::to_string(bpp) + "_fields.bmp"),
                      test::bmp::build(s));
            }
        }

    Layout rle;
    rle.width = 6;
    rle.height = 4;
    rle.bpp = 8;
    rle.compression = 1;
    for (unsigned i = 0; i < 16; ++i)
        rle.palette.push_back(i * 0x100F07u);
    rle.pixel_data = {3, 1, 0, 3, 2, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 0, 0, 0, 6, 3, 0, 1};
    write(dir / "rle8.bmp", test::bmp::build(rle));
    rle.pixel_data = {4, 5, 0, 0, 2, 6};
    write(dir / "rle8_early_end.bmp", test::bmp::build(rle));
    rle.bpp = 4;
    rle.compression = 2;
    rle.pixel_data = {4, 0x12, 0, 0, 0, 3, 0x56, 0x70, 2, 0x89, 0, 0, 0, 2, 1, 1, 2, 0xAB, 0, 1};
    write(dir / "rle4.bmp", test::bmp::build(rle));
}

void settings_seeds(const fs::path& dir)
{
    const std::vector<std::string> names = {"C:\\chips\\town.bmp", "C:\\chips\\cave.bmp"};
    write(dir / "two.ini", app::format_settings(names, names.size(), "C:\\maps\\sheet1.bmp"));
    write(dir / "empty_list.ini", app::format_settings({}, 0, ""));
    write(dir / "lines.ini", std::string("\"a.bmp\"\r\nEND\r\n\"b.bmp\"\r\n"));
    write(dir / "unquoted.ini", std::string("  a.bmp ,C:\\x.bmp,\"end\",\"END\",b\r\n"));
    write(dir / "truncated.ini", std::string("\"a\",\"b"));
}

void recovery_seeds(const fs::path& dir)
{
    app::recovery::Header header;
    header.writer = {4242, "0b7c-boot", 98765};
    header.folder = "/home/someone/maps";
    header.edit_file_name = "/home/someone/maps/town.bmp";
    header.changed_time = 1700000000;
    header.width = 6;
    header.height = 4;
    const std::vector<std::uint32_t> pixels(24, 0xFFFFFFFFu);
    std::string base = app::recovery::base_head(header);
    base.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    base += app::recovery::base_tail(app::recovery::crc32(0, pixels.data(), pixels.size() * 4));
    write(dir / "base.qlxr", base);

    app::recovery::Change stroke;
    stroke.edit_file_name = header.edit_file_name;
    stroke.width = 6;
    stroke.height = 4;
    stroke.pieces.push_back({1, 1, 2, 2, std::vector<std::uint32_t>(4, 0xFF102030u)});
    stroke.pieces.push_back({4, 0, 2, 1, std::vector<std::uint32_t>(2, 0xFF405060u)});
    app::recovery::Change cleared = stroke;
    cleared.pieces.clear();
    cleared.blank = true;
    app::recovery::Change resized = stroke;
    resized.width = 3;
    resized.height = 5;
    resized.edit_file_name.clear();
    resized.pieces = {{0, 4, 3, 1, std::vector<std::uint32_t>(3, 0xFF708090u)}};
    write(dir / "journal.qlxr", base + app::recovery::encode_record(1, stroke) +
                                    app::recovery::encode_record(2, cleared) +
                                    app::recovery::encode_record(3, resized));
    const std::string torn = base + app::recovery::encode_record(1, stroke);
    write(dir / "torn.qlxr", torn.substr(0, torn.size() - 5));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_seeds DIR\n";
        return 2;
    }
    const fs::path root(argv[1]);
    fs::create_directories(root / "bmp");
    fs::create_directories(root / "settings");
    fs::create_directories(root / "recovery");
    bitmap_seeds(root / "bmp");
    settings_seeds(root / "settings");
    recovery_seeds(root / "recovery");
    return 0;
}
