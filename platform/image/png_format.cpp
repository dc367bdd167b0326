// PNG files: read by our own decoder only (the toolkit's reader garbles some
// valid layouts, and is not trusted with damaged files), written by our own
// encoder, with an alpha channel when some pixel is not opaque.
#include <memory>
#include <new>
#include <vector>

#include "platform/files/file_io.h"
#include "platform/image/png_decoder.h"
#include "platform/image/png_encoder.h"
#include "platform/image/sheet_formats.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

class PngFormat final : public SheetFormat {
public:
    bool recognises(std::span<const std::uint8_t> bytes) const override { return png::looks_like_png(bytes); }
    bool names(const std::string& path) const override { return has_extension(path, ".png"); }

    DecodedSheet read(const MappedFile& file, const std::string& path) const override
    {
        png::Image image;
        std::string reason;
        // The file's pages are given back as they are decoded, so the file
        // and the image are not both held whole.
        if (!png::decode(file.bytes(), image, &reason, max_image_pixels,
                         [&file](std::size_t begin, std::size_t end) { file.drop(begin, end); }))
            throw RuntimeError(path + ": " + reason);
        auto pixels = std::make_shared<std::vector<std::uint32_t>>(std::move(image.pixels));
        return {image.width, image.height, pixels, pixels->data(), image.alpha};
    }

    void write(const BitmapSnapshot& snapshot, const std::string& path, std::atomic<int>* rows_done) const override
    {
        try {
            png::Encoder encoder(snapshot.width, snapshot.height, snapshot.pixels, snapshot.transparent);
            write_encoded(path, encoder, rows_done);
        } catch (const std::bad_alloc&) {
            throw WriteError(path, "not enough memory to encode PNG");
        }
    }
};

}  // namespace

const SheetFormat& png_format()
{
    static const PngFormat format;
    return format;
}

}  // namespace platform
