// PNG files: read through the PNG reader, written by our own encoder, with an
// alpha channel when some pixel is not opaque.
#include <cstring>
#include <new>

#include "platform/files/file_io.h"
#include "platform/image/png_encoder.h"
#include "platform/image/sheet_formats.h"
#include "platform/image/toolkit_reader.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

class PngFormat final : public SheetFormat {
public:
    bool recognises(std::span<const std::uint8_t> bytes) const override
    {
        static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
        return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
    }
    bool names(const std::string& path) const override { return has_extension(path, ".png"); }

    DecodedSheet read(const MappedFile& file, const std::string& path) const override
    {
        return read_with_toolkit(file, path, "png");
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
