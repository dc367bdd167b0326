#pragma once
// The seed corpora of the fuzz targets: small bitmaps of every header, depth,
// bit-field and RLE variant the decoder knows, settings files of each shape
// the reader meets, with the inputs that once found faults, and recovery
// copies with journals of each kind of record. The unit
// tests run their properties over the same files.
#include <string>
#include <vector>

namespace fuzz {

struct Seed {
    std::string name;
    std::string bytes;
};

std::vector<Seed> bitmap_seeds();
std::vector<Seed> settings_seeds();
std::vector<Seed> recovery_seeds();

}  // namespace fuzz
