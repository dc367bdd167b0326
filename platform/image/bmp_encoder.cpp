/*
 * Turns pixels held top row first into the bytes of an uncompressed bitmap file, bottom row first,
 * cut to the buffer sizes the caller brings. Both encoders remember how far they have got, so
 * calling next until it returns 0 gives the file in order; an empty buffer also gets 0, so buffers
 * need at least one byte. The 24-bit encoder counts rows and keeps a spare row for one that a
 * buffer cuts, while the 32-bit one works from a single byte offset. Both keep the caller's pixel
 * pointer, so the pixels must outlive them.
 */
#include "platform/image/bmp_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/image/bmp_rows.h"

namespace platform::bmp {

namespace {

constexpr std::size_t header_size_24bit = 54;

// Rounds up to a multiple of 4: 5 pixels take 15 bytes, (15 + 3) / 4 * 4 = 16; 4 pixels take 12
// and stay at 12.
std::size_t row_stride_24bit(int width) { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }

void encode_header_24bit(int width, int height, std::uint8_t* d)
{
    const std::size_t image_size = row_stride_24bit(width) * static_cast<std::size_t>(height);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        d[at] = static_cast<std::uint8_t>(v);
        d[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    // The caller passes an uninitialised array, so the fields left unset below are zero only
    // through this.
    std::memset(d, 0, header_size_24bit);
    d[0] = 'B';
    d[1] = 'M';
    put32(2, static_cast<std::uint32_t>(header_size_24bit + image_size));
    put32(10, static_cast<std::uint32_t>(header_size_24bit));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    // Positive, which in this format means that the bottom row comes first, as source_row delivers
    // them.
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<std::uint32_t>(image_size));
    // Compression, resolution and colour counts stay 0.
}

}  // namespace

Encoder24::Encoder24(int width, int height, const std::uint32_t* pixels)
    : width_(width), height_(height), pixels_(pixels), stride_(row_stride_24bit(width)), header_left_(header_size_24bit)
{
}

std::size_t Encoder24::next(std::span<std::uint8_t> buffer)
{
    std::size_t filled = 0;
    auto source_row = [this](int file_row) {
        return pixels_ + static_cast<std::size_t>(height_ - 1 - file_row) * static_cast<std::size_t>(width_);
    };
    // The header may be spread over several calls and is built again for each: buffers of 20 bytes
    // get 20, 20 and 14 bytes of it.
    if (header_left_ > 0) {
        std::uint8_t header[header_size_24bit];
        encode_header_24bit(width_, height_, header);
        const std::size_t n = std::min(header_left_, buffer.size());
        std::memcpy(buffer.data(), header + (header_size_24bit - header_left_), n);
        header_left_ -= n;
        filled = n;
    }
    while (filled < buffer.size()) {
        // The rest of a row that was started in a buffer too small for it.
        if (row_given_ < row_.size()) {
            const std::size_t n = std::min(row_.size() - row_given_, buffer.size() - filled);
            std::memcpy(buffer.data() + filled, row_.data() + row_given_, n);
            row_given_ += n;
            filled += n;
            continue;
        }
        // Tested only after the spare row is used up: next_row_ already equals height_ while the
        // rest of the last row is still to be given out.
        if (next_row_ >= height_)
            break;
        if (buffer.size() - filled >= stride_) {
            encode_row_24bit(source_row(next_row_++), width_, buffer.data() + filled, stride_);
            filled += stride_;
        } else {
            // With a stride of 16 and 10 bytes free, the row is encoded here, the next round
            // copies 10 bytes and the following call the other 6. rows_done counts the row from
            // now on.
            row_.resize(stride_);
            encode_row_24bit(source_row(next_row_++), width_, row_.data(), stride_);
            row_given_ = 0;
        }
    }
    return filled;
}

std::vector<std::uint8_t> encode_24bit(int width, int height, const std::uint32_t* pixels)
{
    // Encoded piece by piece into a buffer that stays in the cache and
    // appended, as a save writes it: the file's memory is written once.
    std::vector<std::uint8_t> file;
    reserve_huge(file, header_size_24bit + row_stride_24bit(width) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> piece(std::size_t{64} << 10);
    Encoder24 encoder(width, height, pixels);
    while (const std::size_t n = encoder.next(piece))
        file.insert(file.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    return file;
}

namespace {

constexpr std::size_t header_size_32bit = 14 + 124;
constexpr std::uint32_t bi_bitfields = 3;  // compression: pixels given by bit masks

// File header and version 5 information header: bit fields for blue, green,
// red and alpha bytes in that order, sRGB, no colour profile.
std::array<std::uint8_t, header_size_32bit> header_32bit(int width, int height)
{
    std::array<std::uint8_t, header_size_32bit> d{};
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::size_t image_size = std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    d[0] = 'B';
    d[1] = 'M';
    put32(2, static_cast<std::uint32_t>(header_size_32bit + image_size));
    put32(10, static_cast<std::uint32_t>(header_size_32bit));
    put32(14, 124);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put32(26, 1 | (32 << 16));  // one plane, 32 bits per pixel
    put32(30, bi_bitfields);
    put32(34, static_cast<std::uint32_t>(image_size));
    // Masks for red, green, blue and alpha, in that order; they describe the bytes that
    // encode_row_32bit writes and must change with them.
    put32(54, 0x00FF0000u);
    put32(58, 0x0000FF00u);
    put32(62, 0x000000FFu);
    put32(66, 0xFF000000u);
    put32(70, 0x73524742u);  // 'sRGB'
    put32(122, 4);           // rendering intent: pictures
    return d;
}

}  // namespace

Encoder32::Encoder32(int width, int height, const std::uint32_t* pixels)
    : width_(width), height_(height), pixels_(pixels),
      size_(header_size_32bit + std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
{
}

std::size_t Encoder32::next(std::span<std::uint8_t> buffer)
{
    std::size_t filled = 0;
    if (at_ < header_size_32bit) {
        const auto header = header_32bit(width_, height_);
        const std::size_t n = std::min(header_size_32bit - at_, buffer.size());
        std::memcpy(buffer.data(), header.data() + at_, n);
        at_ += n;
        filled = n;
    }
    // Rows need no padding: the file's pixel bytes are the pixels' own, row by row bottom first.
    const std::size_t stride = std::size_t{4} * static_cast<std::size_t>(width_);
    // An unfinished header means a full buffer, so offset cannot go below zero. With no width or
    // height, size_ equals the header size and the division by a zero stride is never reached.
    while (filled < buffer.size() && at_ < size_) {
        // Width 2, height 3 and at_ 151 give offset 13: file row 1 from its byte 5, so at most 3
        // bytes, taken from memory row 1.
        const std::size_t offset = at_ - header_size_32bit;
        const std::size_t file_row = offset / stride;
        const std::size_t in_row = offset % stride;
        const std::size_t n = std::min(stride - in_row, buffer.size() - filled);
        const std::uint32_t* row = pixels_ + (static_cast<std::size_t>(height_) - 1 - file_row) * width_;
        encode_row_32bit(row, in_row, n, buffer.data() + filled);
        at_ += n;
        filled += n;
    }
    return filled;
}

int Encoder32::rows_done() const
{
    // Without these tests the subtraction could wrap or the division be by zero. Unlike in
    // Encoder24, a row counts only once its last byte is out.
    if (at_ <= header_size_32bit || width_ == 0)
        return 0;
    return static_cast<int>((at_ - header_size_32bit) / (std::size_t{4} * static_cast<std::size_t>(width_)));
}

std::vector<std::uint8_t> encode_32bit(int width, int height, const std::uint32_t* pixels)
{
    std::vector<std::uint8_t> file(header_size_32bit +
                                   std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    Encoder32 encoder(width, height, pixels);
    // One call is enough: next stops only at a full buffer or the end of the file, and this buffer
    // is as long as the file.
    file.resize(encoder.next(file));
    return file;
}

}  // namespace platform::bmp
