/*
 * Builds one sheet from a folder's images: it loads those that can be read, has their sizes in
 * chips packed into a grid, then copies each to its place. The sheet is not touched until the
 * images are loaded and the total size is accepted.
 */
#include "app/packed_material.h"

#include <memory>
#include <new>
#include <vector>

#include "editor/packing.h"
#include "platform/files/folders.h"
#include "platform/image/image_types.h"
#include "platform/image/pixel_rect.h"
#include "platform/runtime_error.h"

namespace app {

bool load_packed_material(platform::Bitmap& sheet, const std::string& folder, int chip)
{
    if (chip <= 0)
        return false;
    const platform::FolderFiles files = platform::folder_files(folder);
    std::vector<std::unique_ptr<platform::Bitmap>> images;
    std::vector<editor::CellSize> sizes;
    for (const std::string& file : files.files) {
        if (!platform::looks_like_image_file(file))
            continue;
        auto image = std::make_unique<platform::Bitmap>();
        try {
            image->load(file);
        } catch (const platform::RuntimeError&) {
            // Left out, as a file that is no image is: the others still make the sheet.
            continue;
        }
        // Pushed only after a successful load and together with the image, so that sizes, images
        // and layout.places share one index.
        sizes.push_back(editor::cells_covered(image->width(), image->height(), chip));
        images.push_back(std::move(image));
    }
    if (images.empty())
        return false;
    const editor::PackLayout layout = editor::pack_cells(sizes);
    // Multiplied in 64 bits, as the product may not fit an int; the casts below come only after
    // the size check.
    const std::int64_t width = std::int64_t{layout.columns} * chip;
    const std::int64_t height = std::int64_t{layout.rows} * chip;
    if (!platform::image_size_allowed(width, height))
        return false;
    try {
        sheet.create_filled(static_cast<int>(width), static_cast<int>(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const platform::Bitmap& image = *images[i];
        // With chips of 16, column 3 and row 1 put the image at 48, 16. Only its own pixels are
        // copied; the rest of its cells keeps the zero fill.
        sheet.copy_rect(image, 0, 0, static_cast<float>(image.width()), static_cast<float>(image.height()),
                        static_cast<float>(layout.places[i].col * chip),
                        static_cast<float>(layout.places[i].row * chip));
    }
    return true;
}

}  // namespace app
