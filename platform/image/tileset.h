#pragma once
// Tilesets for Tiled (.tsx files): a sheet saved under such a name is written
// as a PNG image beside it, under the same base name, with the tileset naming
// that image and cutting it into tiles of the chip size; a tileset loaded as
// a sheet stands for the image it names.
#include <atomic>
#include <string>
#include <string_view>

namespace platform {

struct BitmapSnapshot;

// The suffix, in the upper case of the dialogs' file types.
inline constexpr const char* tileset_suffix = "TSX";

// Whether the name ends in ".tsx", in any case.
bool names_tileset(std::string_view path);

// The image a tileset of that name is saved with: the same folder and base
// name, ending in ".png" (maps/town.tsx: maps/town.png).
std::string tileset_image_path(std::string_view tileset_path);

// The tileset's text: image_source (a path relative to the tileset, UTF-8)
// is an image of width x height pixels cut into tiles of tile x tile pixels,
// row by row from the top left; a last partial row or column is no tile.
std::string tileset_text(std::string_view name, std::string_view image_source, int width, int height, int tile);

// The path of the image a tileset file names, resolved against the
// tileset's folder. A file too large for a tileset, one that is no tileset
// (well-formed, with a tileset element at its root) or one that names no
// image is a RuntimeError saying which.
std::string tileset_image(const std::string& tileset_path);

// Writes the snapshot as a PNG to tileset_image_path, then the tileset naming
// it, each replaced atomically; tile is the chip size. A failure of either is
// a WriteError, and a failed image leaves the old tileset as it was.
void save_tileset(const BitmapSnapshot& snapshot, const std::string& tileset_path, int tile,
                  std::atomic<int>* rows_done = nullptr);

}  // namespace platform
