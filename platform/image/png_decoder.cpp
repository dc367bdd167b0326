#include "platform/image/png_decoder.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/image/bmp_rows.h"
#include "platform/image/png_encoder.h"
#include "platform/image/png_rows.h"

namespace platform::png {

namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Ancillary chunks are kept by the library while it reads (text, profiles);
// they can claim nothing near the image's memory.
constexpr std::size_t ancillary_cache_bytes = std::size_t{64} << 20;
// Bytes read past the last range given back before the next is given back.
constexpr std::size_t drop_step = std::size_t{1} << 20;

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// The file's bytes as the library reads them, in order, with what it has
// passed given back as it goes.
struct Source {
    std::span<const std::uint8_t> bytes;
    const BytesDone* done_with = nullptr;
    std::size_t at = 0;
    std::size_t dropped = 0;

    static int read(spng_ctx*, void* user, void* to, std::size_t length)
    {
        auto& self = *static_cast<Source*>(user);
        if (length > self.bytes.size() - self.at)
            return SPNG_IO_EOF;
        std::memcpy(to, self.bytes.data() + self.at, length);
        self.at += length;
        if (*self.done_with && self.at - self.dropped >= drop_step) {
            (*self.done_with)(self.dropped, self.at);
            self.dropped = self.at;
        }
        return 0;
    }
};

// Where the scanlines of each interlacing pass lie in the image: first
// column and row, then the steps between them. A file that is not
// interlaced has one pass, the first entry of the other table.
struct Pass {
    int x0, y0, dx, dy;
};
constexpr Pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass progressive = {0, 0, 1, 1};

// 16-bit samples to the nearest 8-bit value: v * 255 / 65535, rounded.
inline std::uint32_t to8(std::uint16_t v) { return (std::uint32_t{v} * 255u + 32767u) / 65535u; }

// A scanline of 8-bit RGBA (or 16-bit, host order) samples to pixels at
// every dx-th place of row.
void put_rgba8(const std::uint8_t* from, std::uint32_t* row, int count, int dx)
{
    for (int i = 0; i < count; ++i, from += 4, row += dx)
        *row =
            (std::uint32_t{from[3]} << 24) | (std::uint32_t{from[0]} << 16) | (std::uint32_t{from[1]} << 8) | from[2];
}

void put_rgba16(const std::uint16_t* from, std::uint32_t* row, int count, int dx)
{
    for (int i = 0; i < count; ++i, from += 4, row += dx)
        *row = (to8(from[3]) << 24) | (to8(from[0]) << 16) | (to8(from[1]) << 8) | to8(from[2]);
}

// A scanline of palette indices, packed at depth bits, to pixels at every
// dx-th place of row. False when an index lies past the palette's end.
bool put_indices(const std::uint8_t* from, int depth, const std::uint32_t* colours, unsigned entries,
                 std::uint32_t* row, int count, int dx)
{
    const unsigned per_byte = 8u / static_cast<unsigned>(depth);
    const unsigned mask = (1u << depth) - 1u;
    unsigned seen = 0;
    for (int i = 0; i < count; ++i, row += dx) {
        const unsigned at = static_cast<unsigned>(i);
        const unsigned shift = 8u - static_cast<unsigned>(depth) * (at % per_byte + 1u);
        const unsigned index = (from[at / per_byte] >> shift) & mask;
        seen |= index >= entries ? 1u : 0u;
        *row = colours[index];
    }
    return seen == 0;
}

// What the chunks before the image data say of transparency, read here as
// the library leaves out a transparency chunk of the wrong size without a
// word, which would make its pixels opaque.
struct Header {
    std::size_t palette_entries = 0;
    bool transparency = false;
    std::size_t transparency_bytes = 0;
    std::size_t first_data = 0;  // where the first image data chunk starts, when there is one
};

Header read_header_chunks(std::span<const std::uint8_t> bytes)
{
    Header h;
    auto be32 = [&bytes](std::size_t at) {
        return (std::size_t{bytes[at]} << 24) | (std::size_t{bytes[at + 1]} << 16) | (std::size_t{bytes[at + 2]} << 8) |
               bytes[at + 3];
    };
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::size_t length = be32(at);
        const std::uint8_t* type = bytes.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            h.first_data = at;
            break;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "PLTE", 4) == 0)
            h.palette_entries = length / 3;
        if (std::memcmp(type, "tRNS", 4) == 0) {
            h.transparency = true;
            h.transparency_bytes = length;
        }
        if (length > bytes.size() - at - 8)
            break;
        at += 12 + length;
    }
    return h;
}

bool fail(std::string* reason, const std::string& why, Image& out)
{
    out = Image{};
    if (reason)
        *reason = why;
    return false;
}

bool fail(std::string* reason, int error, Image& out)
{
    const char* text = spng_strerror(error);
    return fail(reason, text ? text : "damaged PNG file", out);
}

// Files that our encoder cut into strips (see png_encoder.h): each strip
// inflates by itself, so they are decoded on several threads at once. Every
// check a reader makes is made here too (each chunk's checksum, the stream's
// checksum, its blocks, the filters); a file that does not have exactly that
// layout or fails any check goes to the general reader below instead, which
// then reads it as any other file, or refuses it.
namespace strips {

constexpr int max_threads = 8;

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Chunk {
    std::size_t at;      // of its length field
    std::size_t length;  // of its data
    char type[4];
};

bool chunk_intact(std::span<const std::uint8_t> bytes, const Chunk& c)
{
    const std::uint8_t* from = bytes.data() + c.at + 4;
    return rows::crc32(0, from, c.length + 4) == be32(from + 4 + c.length);
}

struct Layout {
    int width = 0, height = 0, channels = 0;
    int strip_rows = 0, strip_count = 0;
    std::vector<Chunk> data;  // the strips' chunks
    std::uint32_t adler = 0;  // the stream's checksum, as the file gives it
};

// The layout when the file is one of ours, chunk by chunk: the header, the
// strips' note, the image data (the stream's header, one chunk per strip,
// its checksum) and the end, nothing else.
bool read_layout(std::span<const std::uint8_t> bytes, std::int64_t pixel_limit, Layout& l)
{
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        Chunk c{at, be32(bytes.data() + at), {}};
        std::memcpy(c.type, bytes.data() + at + 4, 4);
        if (c.length > bytes.size() - at - 12)
            return false;
        chunks.push_back(c);
        at += 12 + c.length;
        if (std::memcmp(c.type, "IEND", 4) == 0)
            break;
    }
    auto is = [](const Chunk& c, const char* type) { return std::memcmp(c.type, type, 4) == 0; };
    if (chunks.size() < 6 || !is(chunks[0], "IHDR") || chunks[0].length != 13 || !is(chunks[1], strips_chunk) ||
        chunks[1].length != 8 || !is(chunks.back(), "IEND"))
        return false;
    const std::uint8_t* h = bytes.data() + chunks[0].at + 8;
    const std::int64_t width = be32(h), height = be32(h + 4);
    if (!image_size_allowed(width, height) || width * height > pixel_limit || h[8] != 8 || (h[9] != 2 && h[9] != 6) ||
        h[10] != 0 || h[11] != 0 || h[12] != 0)
        return false;
    const std::uint8_t* s = bytes.data() + chunks[1].at + 8;
    const std::int64_t strip_rows = be32(s), strip_count = be32(s + 4);
    if (strip_rows <= 0 || strip_count <= 0 || strip_count > height || (strip_count - 1) * strip_rows >= height ||
        strip_count * strip_rows < height || static_cast<std::int64_t>(chunks.size()) != strip_count + 5)
        return false;
    for (std::size_t i = 2; i + 1 < chunks.size(); ++i)
        if (!is(chunks[i], "IDAT"))
            return false;
    const Chunk& head = chunks[2];
    const Chunk& tail = chunks[chunks.size() - 2];
    const std::uint8_t* z = bytes.data() + head.at + 8;
    // A zlib header of deflate with a window of at most 32 KB and no preset dictionary.
    if (head.length != 2 || tail.length != 4 || (z[0] & 0x0F) != 8 || (z[0] >> 4) > 7 || (z[1] & 0x20) != 0 ||
        (z[0] * 256 + z[1]) % 31 != 0)
        return false;
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{2}, chunks.size() - 2, chunks.size() - 1})
        if (!chunk_intact(bytes, chunks[i]))
            return false;
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height);
    l.channels = h[9] == 6 ? 4 : 3;
    l.strip_rows = static_cast<int>(strip_rows);
    l.strip_count = static_cast<int>(strip_count);
    l.data.assign(chunks.begin() + 3, chunks.end() - 2);
    l.adler = be32(bytes.data() + tail.at + 8);
    return true;
}

// Inflates, checks and unfilters one strip into its rows of pixels; returns
// the checksum of its inflated bytes, or false when anything is amiss.
bool decode_strip(std::span<const std::uint8_t> bytes, const Layout& l, int k, z_stream& z,
                  std::vector<std::uint8_t> (&rows)[2], std::vector<std::uint8_t>& in, std::uint32_t* pixels,
                  uLong& adler)
{
    const Chunk& c = l.data[static_cast<std::size_t>(k)];
    if (!chunk_intact(bytes, c) || inflateReset(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(bytes.data() + c.at + 8);
    z.avail_in = static_cast<uInt>(c.length);
    const std::size_t n = static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.channels);
    const int y0 = k * l.strip_rows, y1 = std::min(l.height, y0 + l.strip_rows);
    adler = 1;
    // Zeros above the strip's first row.
    std::fill(rows[(y0 & 1) ^ 1].begin(), rows[(y0 & 1) ^ 1].end(), std::uint8_t{0});
    for (int y = y0; y < y1; ++y) {
        z.next_out = in.data();
        z.avail_out = static_cast<uInt>(n + 1);
        while (z.avail_out > 0) {
            // Block by block: a strip that ends between blocks then stops
            // there, where the state tells that it did.
            const int result = inflate(&z, Z_BLOCK);
            if (result == Z_STREAM_END && (z.avail_out > 0 || y + 1 < y1 || k + 1 < l.strip_count))
                return false;
            if (result != Z_OK && result != Z_STREAM_END)
                return false;
            if (result == Z_STREAM_END)
                break;
        }
        adler = rows::adler32(static_cast<std::uint32_t>(adler), in.data(), n + 1);
        // Only a strip's first row may refer to no row above it.
        if (y == y0 && k > 0 && in[0] > 1)
            return false;
        std::uint8_t* row = rows[y & 1].data();
        if (!rows::unfilter(in.data(), rows[(y & 1) ^ 1].data(), row, n, static_cast<std::size_t>(l.channels)))
            return false;
        rows::to_pixels(row, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(l.width), l.width,
                        l.channels);
    }
    // What is left of the strip must be the end of its blocks and no more
    // data: the last strip ends the stream, the others end on a byte, between
    // blocks, so that the next strip's blocks follow on as they stand.
    std::uint8_t spare;
    const bool last = k + 1 == l.strip_count;
    int result = Z_OK;
    for (;;) {
        // As the last call left it: between blocks (not the final one) on a byte.
        if (!last && result == Z_OK && z.avail_in == 0)
            return (z.data_type & 128) != 0 && (z.data_type & 64) == 0 && (z.data_type & 7) == 0;
        z.next_out = &spare;
        z.avail_out = 1;
        result = inflate(&z, Z_BLOCK);
        if (z.avail_out == 0)
            return false;
        if (result == Z_STREAM_END)
            return last && z.avail_in == 0;
        if (result != Z_OK)
            return false;
    }
}

// Whether the file was ours and is decoded into out, was ours but its
// stream's checksum is wrong (which the general reader does not check), or
// is for the general reader.
enum class Outcome { decoded, damaged, not_ours };

Outcome decode(std::span<const std::uint8_t> bytes, Image& out, std::int64_t pixel_limit, const BytesDone& done_with)
{
    Layout l;
    if (!read_layout(bytes, pixel_limit, l))
        return Outcome::not_ours;
    const std::size_t count = static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height);
    // In pages of the usual size, each thread faulting in the rows of the
    // strip it takes (see rows::populate): a load this short was mostly the
    // kernel making the sheet's memory, and on a machine short of free huge
    // pages each fault of a huge page first compacts memory (a 4096 x 4096
    // map took 0.16 s instead of 0.03 s in such rounds, and 0.03 s to 0.05 s
    // in every round this way).
    std::vector<std::uint32_t> pixels;
    pixels.reserve(count);
    std::uint32_t* const base = pixels.data();
    std::vector<uLong> adlers(static_cast<std::size_t>(l.strip_count));
    // Strips are taken in order, each with its rows made room for as it is
    // taken; when the strips before a range of the file are all done it is
    // given back. So the pixels grow while the file shrinks, and the two are
    // never both held whole.
    std::mutex mutex;
    int next = 0, given_back = 0;
    std::vector<char> done(static_cast<std::size_t>(l.strip_count), 0);
    std::atomic<bool> failed{false};
    auto work = [&] {
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK) {
            failed = true;
            return;
        }
        try {
            const std::size_t n = static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.channels);
            std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(n + rows::slack),
                                                 std::vector<std::uint8_t>(n + rows::slack)};
            std::vector<std::uint8_t> in(n + 1 + rows::slack);
            while (!failed) {
                int k;
                {
                    const std::lock_guard lock(mutex);
                    if (next == l.strip_count)
                        break;
                    k = next++;
                }
                const std::size_t row_pixels = static_cast<std::size_t>(l.width);
                const std::size_t first_row = static_cast<std::size_t>(k) * static_cast<std::size_t>(l.strip_rows);
                const std::size_t end_row =
                    std::min(first_row + static_cast<std::size_t>(l.strip_rows), static_cast<std::size_t>(l.height));
                rows::populate(base + first_row * row_pixels, (end_row - first_row) * row_pixels * 4);
                {
                    const std::lock_guard lock(mutex);
                    pixels.resize(std::max(pixels.size(), end_row * row_pixels));
                }
                if (!decode_strip(bytes, l, k, z, rows, in, base, adlers[static_cast<std::size_t>(k)])) {
                    failed = true;
                    break;
                }
                const std::lock_guard lock(mutex);
                done[static_cast<std::size_t>(k)] = 1;
                const int from = given_back;
                while (given_back < l.strip_count && done[static_cast<std::size_t>(given_back)])
                    ++given_back;
                if (done_with && given_back > from) {
                    const Chunk& last = l.data[static_cast<std::size_t>(given_back - 1)];
                    done_with(from == 0 ? 0 : l.data[static_cast<std::size_t>(from)].at, last.at + 12 + last.length);
                }
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        inflateEnd(&z);
    };
    const int threads =
        std::clamp(std::min(static_cast<int>(std::thread::hardware_concurrency()), l.strip_count), 1, max_threads);
    std::vector<std::thread> helpers;
    try {
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads: the work gets done all the same.
    }
    work();
    for (std::thread& t : helpers)
        t.join();
    if (failed)
        return Outcome::not_ours;
    uLong adler = adler32_z(0, nullptr, 0);
    for (int k = 0; k < l.strip_count; ++k) {
        const std::int64_t y0 = std::int64_t{k} * l.strip_rows;
        const std::int64_t rows = std::min<std::int64_t>(l.strip_rows, l.height - y0);
        adler = adler32_combine(adler, adlers[static_cast<std::size_t>(k)],
                                static_cast<z_off_t>(rows * (std::int64_t{l.width} * l.channels + 1)));
    }
    if (adler != l.adler)
        return Outcome::damaged;
    out.width = l.width;
    out.height = l.height;
    out.pixels = std::move(pixels);
    out.alpha = l.channels == 4;
    return Outcome::decoded;
}

}  // namespace strips

}  // namespace

bool looks_like_png(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

bool decode(std::span<const std::uint8_t> bytes, Image& out, std::string* reason, std::int64_t pixel_limit,
            const BytesDone& done_with)
{
    out = Image{};
    if (!looks_like_png(bytes))
        return fail(reason, "not a PNG file", out);
    switch (strips::decode(bytes, out, pixel_limit, done_with)) {
    case strips::Outcome::decoded:
        return true;
    case strips::Outcome::damaged:
        return fail(reason, "the image data's checksum is wrong", out);
    case strips::Outcome::not_ours:
        break;
    }
    const std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
    if (!ctx)
        throw std::bad_alloc();
    Source source{bytes, &done_with};
    // A damaged critical chunk is refused; a damaged ancillary one is left
    // out, as it changes none of the pixels.
    int error = spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    if (!error)
        error = spng_set_chunk_limits(ctx.get(), ancillary_cache_bytes, ancillary_cache_bytes);
    if (!error)
        error = spng_set_image_limits(ctx.get(), max_image_side, max_image_side);
    if (!error)
        error = spng_set_png_stream(ctx.get(), &Source::read, &source);
    spng_ihdr ihdr{};
    if (!error)
        error = spng_get_ihdr(ctx.get(), &ihdr);
    if (error == SPNG_EWIDTH || error == SPNG_EHEIGHT || error == SPNG_EUSER_WIDTH || error == SPNG_EUSER_HEIGHT)
        return fail(reason, "image too large", out);
    if (error)
        return fail(reason, error, out);
    const std::int64_t width = ihdr.width, height = ihdr.height;
    if (!image_size_allowed(width, height) || width * height > pixel_limit)
        return fail(reason, "image too large", out);

    // A transparency chunk must fit the colour type: a palette's is no longer
    // than the palette, grey's and colour's are one sample each.
    const Header header = read_header_chunks(bytes);
    const bool palette = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
    const bool alpha_channel = (ihdr.color_type & 4) != 0;
    if (header.transparency && !alpha_channel &&
        (palette ? header.transparency_bytes > header.palette_entries
                 : header.transparency_bytes != (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE ? 2u : 6u)))
        return fail(reason, "the transparency chunk does not fit the image", out);

    // The common layouts, 8-bit colour with or without alpha, not
    // interlaced, with no transparent colour, go to the reader that inflates
    // and unfilters at once; it checks all that this reader does, and
    // whatever it does not take this reader reads or refuses below. The
    // library first reads and judges the chunks before the image data.
    const bool interlaced = ihdr.interlace_method != 0;
    if (!palette && ihdr.bit_depth == 8 && !interlaced && !header.transparency && header.first_data != 0 &&
        (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA)) {
        spng_trns none{};
        if (spng_get_trns(ctx.get(), &none) == SPNG_ECHUNKAVAIL) {
            std::vector<std::uint32_t> pixels;
            if (rows::decode_stream(bytes, header.first_data, static_cast<int>(width), static_cast<int>(height),
                                    alpha_channel ? 4 : 3, pixels, done_with)) {
                out.width = static_cast<int>(width);
                out.height = static_cast<int>(height);
                out.pixels = std::move(pixels);
                out.alpha = alpha_channel;
                return true;
            }
        }
    }

    // Palette images come as indices, looked up here so that an index past
    // the palette is caught; the others as 8- or 16-bit RGBA with the
    // transparent colour applied.
    const bool wide = ihdr.bit_depth == 16;
    const int format = palette ? SPNG_FMT_PNG : wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    error = spng_decode_image(ctx.get(), nullptr, 0, format,
                              palette ? SPNG_DECODE_PROGRESSIVE : SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (error)
        return fail(reason, error, out);
    spng_trns trns{};
    const bool has_trns = spng_get_trns(ctx.get(), &trns) == 0;
    if (header.transparency && !alpha_channel && !has_trns)
        return fail(reason, "the transparency chunk cannot be read", out);
    const bool alpha = alpha_channel || has_trns;
    std::uint32_t colours[256] = {};
    unsigned entries = 0;
    if (palette) {
        spng_plte plte{};
        if (spng_get_plte(ctx.get(), &plte) != 0)
            return fail(reason, "the palette is missing", out);
        entries = std::min(plte.n_entries, 256u);
        for (unsigned i = 0; i < entries; ++i) {
            const std::uint32_t a = has_trns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255u;
            colours[i] = (a << 24) | (std::uint32_t{plte.entries[i].red} << 16) |
                         (std::uint32_t{plte.entries[i].green} << 8) | plte.entries[i].blue;
        }
    }

    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> pixels;
    bmp::reserve_huge(pixels, count);
    // Rows are appended as they come; an interlaced image is filled in place
    // by its passes, so it is there from the start.
    if (interlaced)
        pixels.resize(count);
    std::vector<std::uint64_t> scanline((static_cast<std::size_t>(width) * (wide ? 8 : 4) + 7) / 8 + 1);
    const std::size_t scanline_bytes = scanline.size() * 8;
    std::int64_t rows = 0;
    for (;;) {
        spng_row_info info{};
        error = spng_get_row_info(ctx.get(), &info);
        if (error)
            break;
        const Pass& pass = interlaced ? adam7[std::clamp(info.pass, 0, 6)] : progressive;
        error = spng_decode_scanline(ctx.get(), scanline.data(), scanline_bytes);
        if (error && error != SPNG_EOI)
            break;
        const std::int64_t y = pass.y0 + std::int64_t{info.scanline_idx} * pass.dy;
        const int n = static_cast<int>((width - pass.x0 + pass.dx - 1) / pass.dx);
        if (y >= height || n <= 0)
            return fail(reason, "damaged PNG file", out);
        if (!interlaced) {
            if (y != rows)
                return fail(reason, "damaged PNG file", out);
            pixels.resize(pixels.size() + static_cast<std::size_t>(width));
        }
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + pass.x0;
        if (palette) {
            if (!put_indices(reinterpret_cast<const std::uint8_t*>(scanline.data()), ihdr.bit_depth, colours, entries,
                             row, n, pass.dx))
                return fail(reason, "a pixel's colour lies past the end of the palette", out);
        } else if (wide)
            put_rgba16(reinterpret_cast<const std::uint16_t*>(scanline.data()), row, n, pass.dx);
        else
            put_rgba8(reinterpret_cast<const std::uint8_t*>(scanline.data()), row, n, pass.dx);
        ++rows;
        if (error == SPNG_EOI)
            break;
    }
    if (error != SPNG_EOI)
        return fail(reason, error, out);
    if (!interlaced && rows != height)
        return fail(reason, "damaged PNG file", out);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels = std::move(pixels);
    out.alpha = alpha;
    return true;
}

}  // namespace platform::png
