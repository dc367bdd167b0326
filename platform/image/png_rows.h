#pragma once
// The parts of reading PNG image data that both of our readers share: undoing
// a scanline's filter, turning 8-bit RGB or RGBA samples into pixels, the
// checksums, and the reader of the image data of any 8-bit RGB or RGBA file
// that is not interlaced, which inflates on one thread and unfilters on
// others at once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/image/png_decoder.h"

namespace platform::png::rows {

// Bytes that may be read or written past the end of a row given to unfilter
// or to_pixels: buffers for them are made this much longer.
inline constexpr std::size_t slack = 16;

// Undoes the filter of one scanline: in is the filter type followed by n
// bytes, above the row above unfiltered (zeros above the first row), bpp 3
// or 4. False for a filter type that does not exist.
bool unfilter(const std::uint8_t* in, const std::uint8_t* above, std::uint8_t* row, std::size_t n, std::size_t bpp);

// A row of width 8-bit RGB (channels 3) or RGBA (4) samples as 0xAARRGGBB.
void to_pixels(const std::uint8_t* from, std::uint32_t* to, int width, int channels);

// Faults in the whole pages of [data, data + bytes) at once, so that the
// threads of a decode share the kernel's making of a new sheet's memory
// instead of taking it page by page in turn; a hint, that changes nothing
// but the time.
void populate(const void* data, std::size_t bytes);

// The checksums of the file format, as zlib computes them, only faster.
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t length);
std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t length);

// The image data of a file whose header says 8-bit RGB (channels 3) or RGBA
// (4), not interlaced, with no transparent colour: the chunks from first_data
// (the first image data chunk) on. Decoded into pixels only when everything
// checks: each data chunk's checksum, the stream's header, blocks, length and
// checksum, the filters, and the chunks after the data up to the end of the
// file. False otherwise, with pixels left as they are; the caller's own
// reader then decides what is wrong. done_with is told the ranges of the
// file's bytes passed, in order, as decode's is.
bool decode_stream(std::span<const std::uint8_t> bytes, std::size_t first_data, int width, int height, int channels,
                   std::vector<std::uint32_t>& pixels, const BytesDone& done_with);

}  // namespace platform::png::rows
