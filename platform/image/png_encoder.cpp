#include "platform/image/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace platform::png {

namespace {

// Rows per strip: about this many bytes of them, so that a large sheet makes
// many strips per thread (the threads stay busy to the end, and a reader
// holds little of the file and the pixels beyond the strips it works on)
// while the dictionary each strip starts without costs next to nothing in size.
constexpr std::size_t strip_bytes = std::size_t{256} << 10;
// zlib's default level, which the peers use by default too: the files come
// out no larger than theirs, and the threads pay for the time.
constexpr int level = 6;
constexpr int max_threads = 8;

void put32(std::uint8_t* at, std::uint32_t v)
{
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// Appends a whole chunk.
void append_chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t length)
{
    const std::size_t start = out.size();
    out.resize(start + 12 + length);
    put32(out.data() + start, static_cast<std::uint32_t>(length));
    std::memcpy(out.data() + start + 4, type, 4);
    if (length > 0)
        std::memcpy(out.data() + start + 8, data, length);
    const uLong crc = crc32_z(crc32_z(0, nullptr, 0), out.data() + start + 4, length + 4);
    put32(out.data() + start + 8 + length, static_cast<std::uint32_t>(crc));
}

// The row's bytes as the file holds them: red, green, blue (and alpha).
void row_bytes_of(const std::uint32_t* from, int width, int channels, std::uint8_t* to)
{
    if (channels == 3) {
        for (int x = 0; x < width; ++x, to += 3) {
            const std::uint32_t p = from[x];
            to[0] = static_cast<std::uint8_t>(p >> 16);
            to[1] = static_cast<std::uint8_t>(p >> 8);
            to[2] = static_cast<std::uint8_t>(p);
        }
    } else {
        for (int x = 0; x < width; ++x, to += 4) {
            const std::uint32_t p = from[x];
            to[0] = static_cast<std::uint8_t>(p >> 16);
            to[1] = static_cast<std::uint8_t>(p >> 8);
            to[2] = static_cast<std::uint8_t>(p);
            to[3] = static_cast<std::uint8_t>(p >> 24);
        }
    }
}

// Row filtered by type (none, left, up) into out (without the type byte);
// returns the sum of the filtered bytes taken as signed, the usual measure
// of how well a row will compress.
unsigned long filter(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t n, std::size_t bpp,
                     std::uint8_t* out)
{
    unsigned long sum = 0;
    auto put = [&](std::size_t i, int predicted) {
        const auto v = static_cast<std::uint8_t>(row[i] - predicted);
        out[i] = v;
        sum += v < 128 ? v : 256u - v;
    };
    switch (type) {
    case 0:
        for (std::size_t i = 0; i < n; ++i)
            put(i, 0);
        break;
    case 1:
        for (std::size_t i = 0; i < n; ++i)
            put(i, i >= bpp ? row[i - bpp] : 0);
        break;
    default:
        for (std::size_t i = 0; i < n; ++i)
            put(i, above[i]);
        break;
    }
    return sum;
}

struct Strip {
    std::vector<std::uint8_t> chunk;  // the whole IDAT chunk
    uLong adler = 0;                  // of the strip's filtered rows
    std::size_t raw = 0;              // their length
    bool ready = false;
};

}  // namespace

struct Encoder::Impl {
    int width;
    int height;
    const std::uint32_t* pixels;
    int channels;
    std::size_t row_bytes;
    int strip_rows;
    int strip_count;
    int window;  // strips deflated ahead of the one handed out

    std::mutex mutex;
    std::condition_variable work_wanted;
    std::condition_variable strip_ready;
    std::vector<Strip> strips;
    int next_claim = 0;
    int next_out = 0;  // the strip handed out next
    bool stop = false;
    bool failed = false;
    std::vector<std::thread> workers;

    std::vector<std::uint8_t> pending;  // bytes made but not given out yet
    std::size_t given = 0;
    uLong adler = 1;
    bool ended = false;
    std::atomic<int> rows_done{0};

    void work();
    void deflate_strip(z_stream& z, int k, std::vector<std::uint8_t> (&rows)[2], std::vector<std::uint8_t>& trial,
                       std::vector<std::uint8_t>& best);
    void fill();
};

void Encoder::Impl::deflate_strip(z_stream& z, int k, std::vector<std::uint8_t> (&rows)[2],
                                  std::vector<std::uint8_t>& trial, std::vector<std::uint8_t>& best)
{
    const int y0 = k * strip_rows, y1 = std::min(height, y0 + strip_rows);
    const bool last = k == strip_count - 1;
    const std::size_t raw = static_cast<std::size_t>(y1 - y0) * (row_bytes + 1);
    if (deflateReset(&z) != Z_OK)
        throw std::bad_alloc();
    std::vector<std::uint8_t> chunk(8 + deflateBound(&z, raw) + 64);
    z.next_out = chunk.data() + 8;
    z.avail_out = static_cast<uInt>(chunk.size() - 8);
    uLong checksum = adler32_z(0, nullptr, 0);
    const auto bpp = static_cast<std::size_t>(channels);
    for (int y = y0; y < y1; ++y) {
        std::vector<std::uint8_t>& here = rows[y & 1];
        const std::vector<std::uint8_t>& above = rows[(y & 1) ^ 1];
        row_bytes_of(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width, channels,
                     here.data());
        // The filter that leaves the smallest bytes, of none, left and up; a
        // strip's first row refers to no row above, so that each strip
        // decodes by itself. Up is favoured: rows of repeated tiles deflate
        // better after it than their sum tells. Average and Paeth are left
        // out: on chip sheets they win nothing (the files of these three
        // are as small or smaller, measured on painted maps and chip
        // sheets), and they cost the most to undo when loading.
        unsigned long best_sum = ~0ul;
        for (int type = 0; type < (y == y0 ? 2 : 3); ++type) {
            unsigned long sum = filter(type, here.data(), above.data(), row_bytes, bpp, trial.data() + 1);
            if (type != 2)
                sum += sum / 8;
            if (sum < best_sum) {
                best_sum = sum;
                trial[0] = static_cast<std::uint8_t>(type);
                best.swap(trial);
            }
        }
        checksum = adler32_z(checksum, best.data(), row_bytes + 1);
        z.next_in = best.data();
        z.avail_in = static_cast<uInt>(row_bytes + 1);
        const int flush = y + 1 < y1 ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            if (z.avail_out == 0) {
                const std::size_t used = chunk.size();
                chunk.resize(used + (std::size_t{1} << 16));
                z.next_out = chunk.data() + used;
                z.avail_out = static_cast<uInt>(chunk.size() - used);
            }
            const int result = deflate(&z, flush);
            if (result == Z_STREAM_END)
                break;
            if (result != Z_OK && result != Z_BUF_ERROR)
                throw std::bad_alloc();
            if (flush == Z_NO_FLUSH ? z.avail_in == 0 : flush == Z_SYNC_FLUSH && z.avail_in == 0 && z.avail_out > 0)
                break;
        }
    }
    const std::size_t length = static_cast<std::size_t>(z.next_out - chunk.data()) - 8;
    chunk.resize(8 + length + 4);
    put32(chunk.data(), static_cast<std::uint32_t>(length));
    std::memcpy(chunk.data() + 4, "IDAT", 4);
    put32(chunk.data() + 8 + length,
          static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), chunk.data() + 4, length + 4)));

    const std::lock_guard lock(mutex);
    strips[static_cast<std::size_t>(k)].chunk = std::move(chunk);
    strips[static_cast<std::size_t>(k)].adler = checksum;
    strips[static_cast<std::size_t>(k)].raw = raw;
    strips[static_cast<std::size_t>(k)].ready = true;
    strip_ready.notify_all();
}

void Encoder::Impl::work()
{
    z_stream z{};
    bool open = false;
    try {
        // A raw stream: the strips share the zlib header and checksum.
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        open = true;
        std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(row_bytes),
                                             std::vector<std::uint8_t>(row_bytes)};
        std::vector<std::uint8_t> trial(row_bytes + 1), best(row_bytes + 1);
        for (;;) {
            int k;
            {
                std::unique_lock lock(mutex);
                work_wanted.wait(lock,
                                 [&] { return stop || (next_claim < strip_count && next_claim < next_out + window); });
                if (stop)
                    break;
                k = next_claim++;
            }
            deflate_strip(z, k, rows, trial, best);
        }
    } catch (const std::bad_alloc&) {
        const std::lock_guard lock(mutex);
        failed = true;
        strip_ready.notify_all();
    }
    if (open)
        deflateEnd(&z);
}

void Encoder::Impl::fill()
{
    // The next strip's chunk once it is deflated; after the last, the
    // checksum's chunk and the end.
    pending.clear();
    given = 0;
    if (next_out == strip_count) {
        std::uint8_t sum[4];
        put32(sum, static_cast<std::uint32_t>(adler));
        append_chunk(pending, "IDAT", sum, 4);
        append_chunk(pending, "IEND", nullptr, 0);
        ended = true;
        return;
    }
    std::unique_lock lock(mutex);
    Strip& strip = strips[static_cast<std::size_t>(next_out)];
    strip_ready.wait(lock, [&] { return strip.ready || failed; });
    if (!strip.ready)
        throw std::bad_alloc();
    pending.swap(strip.chunk);
    std::vector<std::uint8_t>().swap(strip.chunk);
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.raw));
    ++next_out;
    rows_done.store(std::min(height, next_out * strip_rows), std::memory_order_relaxed);
    work_wanted.notify_all();
}

Encoder::Encoder(int width, int height, const std::uint32_t* pixels, bool alpha, int threads)
    : impl_(std::make_unique<Impl>())
{
    Impl& m = *impl_;
    m.width = width;
    m.height = height;
    m.pixels = pixels;
    m.channels = alpha ? 4 : 3;
    m.row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(m.channels);
    m.strip_rows = static_cast<int>(
        std::clamp<std::size_t>(strip_bytes / (m.row_bytes + 1), 1, static_cast<std::size_t>(std::max(height, 1))));
    m.strip_count = (height + m.strip_rows - 1) / m.strip_rows;
    m.strips.resize(static_cast<std::size_t>(m.strip_count));
    if (threads <= 0)
        threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, max_threads);
    threads = std::clamp(threads, 1, std::max(m.strip_count, 1));
    m.window = 3 * threads;

    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    m.pending.assign(signature, signature + 8);
    std::uint8_t header[13];
    put32(header, static_cast<std::uint32_t>(width));
    put32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;                // bits per channel
    header[9] = alpha ? 6 : 2;    // RGBA or RGB
    header[10] = header[11] = 0;  // deflate, adaptive filtering
    header[12] = 0;               // not interlaced
    append_chunk(m.pending, "IHDR", header, sizeof header);
    std::uint8_t layout[8];
    put32(layout, static_cast<std::uint32_t>(m.strip_rows));
    put32(layout + 4, static_cast<std::uint32_t>(m.strip_count));
    append_chunk(m.pending, strips_chunk, layout, sizeof layout);
    // The zlib header: deflate with a 32 KB window, the default level.
    static constexpr std::uint8_t zlib_header[2] = {0x78, 0x9C};
    append_chunk(m.pending, "IDAT", zlib_header, 2);

    try {
        for (int i = 0; i < threads; ++i)
            m.workers.emplace_back([&m] { m.work(); });
    } catch (const std::system_error&) {
        if (m.workers.empty())
            throw std::bad_alloc();
    }
}

Encoder::~Encoder()
{
    {
        const std::lock_guard lock(impl_->mutex);
        impl_->stop = true;
    }
    impl_->work_wanted.notify_all();
    for (std::thread& t : impl_->workers)
        t.join();
}

int Encoder::rows_done() const { return impl_->rows_done.load(std::memory_order_relaxed); }

std::size_t Encoder::next(std::span<std::uint8_t> buffer)
{
    Impl& m = *impl_;
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        if (m.given == m.pending.size()) {
            if (m.ended)
                break;
            m.fill();
        }
        const std::size_t n = std::min(buffer.size() - filled, m.pending.size() - m.given);
        std::memcpy(buffer.data() + filled, m.pending.data() + m.given, n);
        m.given += n;
        filled += n;
    }
    return filled;
}

std::vector<std::uint8_t> encode(int width, int height, const std::uint32_t* pixels, bool alpha, int threads)
{
    Encoder encoder(width, height, pixels, alpha, threads);
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> piece(std::size_t{1} << 16);
    while (const std::size_t n = encoder.next(piece))
        file.insert(file.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    return file;
}

}  // namespace platform::png
