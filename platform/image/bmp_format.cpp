// Bitmap files: read by our own decoder only (the toolkit's reader is not
// trusted with damaged ones), written 24-bit when every pixel is opaque, else
// 32-bit with an alpha mask.
#include <memory>
#include <vector>

#include "platform/files/file_io.h"
#include "platform/image/bmp_decoder.h"
#include "platform/image/bmp_encoder.h"
#include "platform/image/bmp_rows.h"
#include "platform/image/sheet_formats.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

class BmpFormat final : public SheetFormat {
public:
    bool recognises(std::span<const std::uint8_t> bytes) const override { return bmp::looks_like_bmp(bytes); }
    // Every name without a format of its own is written as a bitmap file.
    bool names(const std::string& path) const override { return has_extension(path, ".bmp"); }

    DecodedSheet read(const MappedFile& file, const std::string& path) const override
    {
        bmp::Image image;
        std::string reason;
        // The file's pages are given back as they are decoded, so the file
        // and the image are not both held whole.
        if (!bmp::decode(file.bytes(), image, &reason, max_image_pixels,
                         [&file](std::size_t begin, std::size_t end) { file.drop(begin, end); }))
            throw RuntimeError(path + ": " + reason);
        auto pixels = std::make_shared<std::vector<std::uint32_t>>(std::move(image.pixels));
        return {image.width, image.height, pixels, pixels->data(), image.alpha};
    }

    void write(const BitmapSnapshot& snapshot, const std::string& path, std::atomic<int>* rows_done) const override
    {
        if (snapshot.transparent) {
            bmp::Encoder32 encoder(snapshot.width, snapshot.height, snapshot.pixels);
            write_encoded(path, encoder, rows_done);
        } else {
            bmp::Encoder24 encoder(snapshot.width, snapshot.height, snapshot.pixels);
            write_encoded(path, encoder, rows_done);
        }
    }
};

}  // namespace

const SheetFormat& bmp_format()
{
    static const BmpFormat format;
    return format;
}

}  // namespace platform
