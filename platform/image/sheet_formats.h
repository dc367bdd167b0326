#pragma once
// The file formats sheets are read from and written to. Each format is a unit
// of its own behind one small interface, and one list holds them: a file is
// read by the format its first bytes show, written in the format its name
// says. A new format is one more unit and one more entry in the list.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/files/file_replace.h"
#include "platform/image/bitmap.h"

namespace platform {

class MappedFile;

// Pixels read from a file: 0xAARRGGBB, rows top first without padding, kept
// alive by owner; alpha tells that some pixel may be transparent.
struct DecodedSheet {
    int width = 0;
    int height = 0;
    std::shared_ptr<void> owner;
    std::uint32_t* pixels = nullptr;
    bool alpha = false;
};

class SheetFormat {
public:
    virtual ~SheetFormat() = default;

    // Whether a file that starts with these bytes (all of them, or as many as
    // the file has) is one of this format's.
    virtual bool recognises(std::span<const std::uint8_t> bytes) const = 0;
    // Whether a file of this name is written in this format.
    virtual bool names(const std::string& path) const = 0;

    // The whole file, mapped; a file it cannot read exactly throws a
    // RuntimeError that names path and says why.
    virtual DecodedSheet read(const MappedFile& file, const std::string& path) const = 0;
    // Replaces the file at path with the snapshot; a WriteError leaves the
    // old file as it was. rows_done, when given, counts the rows written.
    virtual void write(const BitmapSnapshot& snapshot, const std::string& path, std::atomic<int>* rows_done) const = 0;
};

// The format that reads a file starting with these bytes, or nullptr when
// none of the list does (the toolkit's readers are then asked).
const SheetFormat* format_reading(std::span<const std::uint8_t> bytes);
// The format a file of this name is written in: the one whose name it has,
// else the bitmap format.
const SheetFormat& format_writing(const std::string& path);

// The entries of the list.
const SheetFormat& bmp_format();
const SheetFormat& png_format();

// Whether the name ends in the extension (".png"), in any case.
bool has_extension(const std::string& path, const char* extension);

// Writes what an encoder gives, piece by piece into the writer's buffer, so
// that a large sheet never needs a second copy of itself in memory. The
// encoder's next(buffer) fills the buffer and returns how many bytes, 0 at
// the end; rows_done() tells how far it is.
template <typename Encoder>
void write_encoded(const std::string& path, Encoder& encoder, std::atomic<int>* rows_done)
{
    write_file_atomically(path, [&](std::span<char> buffer) {
        const std::size_t n = encoder.next({reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()});
        if (rows_done)
            rows_done->store(encoder.rows_done(), std::memory_order_relaxed);
        return n;
    });
}

}  // namespace platform
