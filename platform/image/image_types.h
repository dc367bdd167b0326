#pragma once
// The image types the sheet loader reads, for the dialogs' file types, and
// whether a file is one of them, for the folders that are added whole.
#include <string>
#include <vector>

namespace platform {

// One type: its name ("PNG") and the file name suffixes it goes by, in
// lower case, without the dot ("jpeg", "jpg").
struct ImageType {
    std::string name;
    std::vector<std::string> suffixes;
};

// Every type the loader reads: the bitmap file first, PNG next, then the
// others the toolkit's readers take, by name. Types that share a reader
// (JPEG and JPG) are one type.
std::vector<ImageType> readable_image_types();

// Whether the file's first bytes are those of a type the loader reads, of a
// size it takes where they tell one. Reads no more than a reader needs to
// tell; false for a file that cannot be read.
bool looks_like_image_file(const std::string& path);

}  // namespace platform
