// Writes the seed corpora for the fuzz targets into DIR/bmp, DIR/settings and DIR/recovery.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "fuzz/seeds.h"

namespace {

namespace fs = std::filesystem;

void write_all(const fs::path& dir, const std::vector<fuzz::Seed>& seeds)
{
    // Missing parent directories are made too, and one that already exists is no error, so the
    // tool can run again over the same DIR.
    fs::create_directories(dir);
    for (const fuzz::Seed& seed : seeds) {
        // Binary mode keeps the bytes as given; text mode on Windows would write an extra \r
        // before each \n.
        std::ofstream out(dir / seed.name, std::ios::binary);
        out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_seeds DIR\n";
        return 2;
    }
    const fs::path root(argv[1]);
    write_all(root / "bmp", fuzz::bitmap_seeds());
    write_all(root / "settings", fuzz::settings_seeds());
    write_all(root / "recovery", fuzz::recovery_seeds());
    return 0;
}
