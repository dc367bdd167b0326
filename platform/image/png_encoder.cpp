#include "platform/image/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::png {

namespace {

// One IDAT chunk's data at most: large enough that the framing costs nothing,
// small enough to stay in the cache while it is written out.
constexpr std::size_t chunk_data = std::size_t{256} << 10;
// A middle level: on chip sheets filtered by rows, the lower levels (which
// skip lazy matching) run up to three times faster but give files three to
// five times larger.
constexpr int level = 6;

void put32(std::uint8_t* at, std::uint32_t v)
{
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// Appends a chunk of the given type whose data is already in place after the
// 8 bytes reserved for its length and type at start.
void close_chunk(std::vector<std::uint8_t>& out, std::size_t start, const char* type)
{
    const std::size_t length = out.size() - start - 8;
    put32(out.data() + start, static_cast<std::uint32_t>(length));
    std::memcpy(out.data() + start + 4, type, 4);
    const uLong crc = crc32_z(crc32_z(0, nullptr, 0), out.data() + start + 4, length + 4);
    out.resize(out.size() + 4);
    put32(out.data() + out.size() - 4, static_cast<std::uint32_t>(crc));
}

}  // namespace

struct Encoder::Stream {
    z_stream z{};
    bool open = false;
    ~Stream()
    {
        if (open)
            deflateEnd(&z);
    }
};

Encoder::Encoder(int width, int height, const std::uint32_t* pixels, bool alpha)
    : width_(width), height_(height), pixels_(pixels), channels_(alpha ? 4 : 3), stream_(std::make_unique<Stream>())
{
    if (deflateInit2(&stream_->z, level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    stream_->open = true;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels_);
    rows_[0].assign(row_bytes, 0);
    rows_[1].assign(row_bytes, 0);
    filtered_.resize(row_bytes + 1);

    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    pending_.assign(signature, signature + 8);
    const std::size_t start = pending_.size();
    pending_.resize(start + 8 + 13);
    std::uint8_t* header = pending_.data() + start + 8;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;                // bits per channel
    header[9] = alpha ? 6 : 2;    // RGBA or RGB
    header[10] = header[11] = 0;  // deflate, adaptive filtering
    header[12] = 0;               // not interlaced
    close_chunk(pending_, start, "IHDR");
}

Encoder::~Encoder() = default;

void Encoder::filter_row(int y)
{
    // The row as bytes, then its difference to the row above ("up"); the
    // first row's "above" is zero, which leaves it as it is.
    std::vector<std::uint8_t>& here = rows_[y & 1];
    const std::vector<std::uint8_t>& above = rows_[(y & 1) ^ 1];
    const std::uint32_t* from = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    std::uint8_t* to = here.data();
    if (channels_ == 3) {
        for (int x = 0; x < width_; ++x, to += 3) {
            const std::uint32_t p = from[x];
            to[0] = static_cast<std::uint8_t>(p >> 16);
            to[1] = static_cast<std::uint8_t>(p >> 8);
            to[2] = static_cast<std::uint8_t>(p);
        }
    } else {
        for (int x = 0; x < width_; ++x, to += 4) {
            const std::uint32_t p = from[x];
            to[0] = static_cast<std::uint8_t>(p >> 16);
            to[1] = static_cast<std::uint8_t>(p >> 8);
            to[2] = static_cast<std::uint8_t>(p);
            to[3] = static_cast<std::uint8_t>(p >> 24);
        }
    }
    filtered_[0] = y == 0 ? 0 : 2;
    const std::size_t n = here.size();
    if (y == 0) {
        std::memcpy(filtered_.data() + 1, here.data(), n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        filtered_[i + 1] = static_cast<std::uint8_t>(here[i] - above[i]);
}

void Encoder::fill_chunk()
{
    // One IDAT chunk: rows are deflated until its data is full or the stream
    // ends; then, after the last one, the end chunk.
    pending_.clear();
    given_ = 0;
    if (finished_) {
        pending_.resize(8);
        close_chunk(pending_, 0, "IEND");
        ended_ = true;
        return;
    }
    pending_.resize(8 + chunk_data);
    z_stream& z = stream_->z;
    z.next_out = pending_.data() + 8;
    z.avail_out = static_cast<uInt>(chunk_data);
    while (z.avail_out > 0 && !finished_) {
        if (z.avail_in == 0 && next_row_ < height_) {
            filter_row(next_row_++);
            z.next_in = filtered_.data();
            z.avail_in = static_cast<uInt>(filtered_.size());
        }
        const bool last = next_row_ == height_;
        const int result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            finished_ = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            throw std::bad_alloc();
        if (z.avail_in == 0)
            rows_done_.store(next_row_, std::memory_order_relaxed);
    }
    pending_.resize(chunk_data + 8 - z.avail_out);
    close_chunk(pending_, 0, "IDAT");
}

std::size_t Encoder::next(std::span<std::uint8_t> buffer)
{
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        if (given_ == pending_.size()) {
            if (ended_)
                break;
            fill_chunk();
        }
        const std::size_t n = std::min(buffer.size() - filled, pending_.size() - given_);
        std::memcpy(buffer.data() + filled, pending_.data() + given_, n);
        given_ += n;
        filled += n;
    }
    return filled;
}

std::vector<std::uint8_t> encode(int width, int height, const std::uint32_t* pixels, bool alpha)
{
    Encoder encoder(width, height, pixels, alpha);
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> piece(std::size_t{1} << 16);
    while (const std::size_t n = encoder.next(piece))
        file.insert(file.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    return file;
}

}  // namespace platform::png
