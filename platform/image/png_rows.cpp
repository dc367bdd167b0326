#include "platform/image/png_rows.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/image/bmp_rows.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// Byte shuffles (SSSE3, asked of the processor at run time) turn four pixels'
// samples into pixels in one instruction; the filters are undone with SSE2,
// which every x86-64 processor has: measured on rows of 4096 pixels, the
// plain loops below (which the compiler does not vectorise) take about twice
// as long.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLOX_PNG_SIMD 1
#else
#define QUILLOX_PNG_SIMD 0
#endif

namespace platform::png::rows {

namespace {

#if !QUILLOX_PNG_SIMD
// Each channel's bytes run in a chain of their own; with the pixel size
// known to the compiler the chains of a pixel run side by side.
template <std::size_t bpp>
void undo_sub(const std::uint8_t* f, std::uint8_t* row, std::size_t n)
{
    for (std::size_t i = 0; i < bpp && i < n; ++i)
        row[i] = f[i];
    for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(f[i] + row[i - bpp]);
}

void undo_up(const std::uint8_t* f, const std::uint8_t* above, std::uint8_t* row, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(f[i] + above[i]);
}

template <std::size_t bpp>
void undo_average(const std::uint8_t* f, const std::uint8_t* above, std::uint8_t* row, std::size_t n)
{
    for (std::size_t i = 0; i < bpp && i < n; ++i)
        row[i] = static_cast<std::uint8_t>(f[i] + (above[i] >> 1));
    for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(f[i] + ((row[i - bpp] + above[i]) >> 1));
}

// The predictor of the Paeth filter, without branches: on photographic or
// noisy rows its choice is unpredictable, and mispredicted jumps would cost
// more than the arithmetic.
inline int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int near_bc = pb <= pc ? b : c;
    const int least_bc = pb <= pc ? pb : pc;
    return pa <= least_bc ? a : near_bc;
}

template <std::size_t bpp>
void undo_paeth(const std::uint8_t* f, const std::uint8_t* above, std::uint8_t* row, std::size_t n)
{
    for (std::size_t i = 0; i < bpp && i < n; ++i)
        row[i] = static_cast<std::uint8_t>(f[i] + above[i]);
    for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(f[i] + paeth(row[i - bpp], above[i], above[i - bpp]));
}
#endif

#if QUILLOX_PNG_SIMD
inline __m128i load4(const std::uint8_t* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

inline void store4(std::uint8_t* p, __m128i v)
{
    const std::int32_t out = _mm_cvtsi128_si32(v);
    std::memcpy(p, &out, 4);
}

// The filters that refer to the pixel to the left go a pixel at a time, its
// channels side by side in the lanes of one register: step makes a pixel
// from its filtered bytes and the bytes above it. Each pixel but the last
// loads and stores four bytes, which with three-byte pixels reach into the
// next pixel; the last is loaded and stored exactly, so that no byte past
// the row is touched.
template <std::size_t bpp, typename Step>
void each_pixel(const std::uint8_t* f, const std::uint8_t* above, std::uint8_t* row, std::size_t n, Step step)
{
    std::size_t i = 0;
    for (; i + bpp < n; i += bpp)
        store4(row + i, step(load4(f + i), load4(above + i)));
    std::int32_t fv = 0, bv = 0;
    std::memcpy(&fv, f + i, bpp);
    std::memcpy(&bv, above + i, bpp);
    const std::int32_t out = _mm_cvtsi128_si32(step(_mm_cvtsi32_si128(fv), _mm_cvtsi32_si128(bv)));
    std::memcpy(row + i, &out, bpp);
}

template <std::size_t bpp>
void undo_sub(const std::uint8_t* f, std::uint8_t* row, std::size_t n)
{
    __m128i a = _mm_setzero_si128();
    each_pixel<bpp>(f, f, row, n, [&a](__m128i x, __m128i) { return a = _mm_add_epi8(x, a); });
}

void undo_up(const std::uint8_t* f, const std::uint8_t* above, std::uint8_t* row, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i))));
    for (; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(f[i] + above[i]);
}

// The mean of left and above rounded down: the rounded-up mean less the
// bit that the rounding added.
template <std::size_t bpp>
void undo_average(const std::uint8_t* f, const std::uint8_t* above, std::uint8_t* row, std::size_t n)
{
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    each_pixel<bpp>(f, above, row, n, [&](__m128i x, __m128i b) {
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        return a = _mm_add_epi8(x, mean);
    });
}

// Paeth's, in 16-bit lanes.
template <std::size_t bpp>
void undo_paeth(const std::uint8_t* f, const std::uint8_t* above, std::uint8_t* row, std::size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;  // the pixel to the left, and the one above it
    each_pixel<bpp>(f, above, row, n, [&](__m128i x, __m128i above_bytes) {
        const __m128i b = _mm_unpacklo_epi8(above_bytes, zero);
        const __m128i to_b = _mm_sub_epi16(a, c), to_a = _mm_sub_epi16(b, c);
        const __m128i pa = abs16(to_a), pb = abs16(to_b), pc = abs16(_mm_add_epi16(to_a, to_b));
        const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i take_c = _mm_cmpgt_epi16(pb, pc);
        const __m128i b_or_c = _mm_or_si128(_mm_and_si128(take_c, c), _mm_andnot_si128(take_c, b));
        const __m128i predicted = _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
        const __m128i out = _mm_add_epi8(x, _mm_packus_epi16(predicted, predicted));
        a = _mm_unpacklo_epi8(out, zero);
        c = b;
        return out;
    });
}

bool has_byte_shuffles()
{
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

// Four pixels from each load of 16 bytes; with three-byte pixels the last
// load reaches four bytes past them, which the buffers' slack allows.
// Returns the pixels done.
__attribute__((target("ssse3"))) int to_pixels_shuffled(const std::uint8_t* from, std::uint32_t* to, int width,
                                                        int channels)
{
    int x = 0;
    if (channels == 3) {
        const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (; x + 4 <= width; x += 4, from += 12) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque));
        }
    } else {
        const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        for (; x + 4 <= width; x += 4, from += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_shuffle_epi8(bytes, order));
        }
    }
    return x;
}
#endif

}  // namespace

bool unfilter(const std::uint8_t* in, const std::uint8_t* above, std::uint8_t* row, std::size_t n, std::size_t bpp)
{
    const std::uint8_t* f = in + 1;
    const bool four = bpp == 4;
    switch (in[0]) {
    case 0:
        std::memcpy(row, f, n);
        return true;
    case 1:
        four ? undo_sub<4>(f, row, n) : undo_sub<3>(f, row, n);
        return true;
    case 2:
        undo_up(f, above, row, n);
        return true;
    case 3:
        four ? undo_average<4>(f, above, row, n) : undo_average<3>(f, above, row, n);
        return true;
    case 4:
        four ? undo_paeth<4>(f, above, row, n) : undo_paeth<3>(f, above, row, n);
        return true;
    default:
        return false;
    }
}

void to_pixels(const std::uint8_t* from, std::uint32_t* to, int width, int channels)
{
    int x = 0;
#if QUILLOX_PNG_SIMD
    if (has_byte_shuffles()) {
        x = to_pixels_shuffled(from, to, width, channels);
        from += static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
    }
#endif
    if (channels == 4) {
        for (; x < width; ++x, from += 4)
            to[x] = (std::uint32_t{from[3]} << 24) | (std::uint32_t{from[0]} << 16) | (std::uint32_t{from[1]} << 8) |
                    from[2];
    } else {
        for (; x < width; ++x, from += 3)
            to[x] = 0xFF000000u | (std::uint32_t{from[0]} << 16) | (std::uint32_t{from[1]} << 8) | from[2];
    }
}

void populate([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (start + page - 1) / page * page;
    const std::uintptr_t to = (start + bytes) / page * page;
    if (from < to)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t length)
{
    return libdeflate_crc32(crc, data, length);
}

std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t length)
{
    return libdeflate_adler32(adler, data, length);
}

namespace {

constexpr int max_threads = 8;
// Bytes read past the last range given back before the next is given back.
constexpr std::size_t drop_step = std::size_t{1} << 20;
// Inflated rows waiting to be unfiltered: room for many rows, yet little
// next to the sheet itself.
constexpr std::size_t least_ring_bytes = std::size_t{2} << 20;

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One chunk's data: where it starts and its length.
struct Piece {
    std::size_t at;
    std::size_t length;
};

bool piece_intact(std::span<const std::uint8_t> bytes, const Piece& p)
{
    return crc32(0, bytes.data() + p.at - 4, p.length + 4) == be32(bytes.data() + p.at + p.length);
}

// The stream as the data chunks hold it, one chunk after another, each
// chunk's checksum checked as it is reached, the bytes passed given back.
class Feed {
public:
    Feed(std::span<const std::uint8_t> bytes, std::vector<Piece> pieces, const BytesDone& done_with)
        : bytes_(bytes), pieces_(std::move(pieces)), done_with_(done_with), dropped_(pieces_.front().at - 8)
    {
    }

    // The next bytes of the stream, as many as the current chunk has left;
    // empty at the end of the data or when a chunk is damaged.
    std::span<const std::uint8_t> next()
    {
        while (index_ < pieces_.size()) {
            const Piece& p = pieces_[index_];
            if (!entered_) {
                if (!piece_intact(bytes_, p)) {
                    damaged_ = true;
                    return {};
                }
                entered_ = true;
            }
            if (used_ < p.length)
                return bytes_.subspan(p.at + used_, p.length - used_);
            give_back(p.at + p.length + 4, false);
            ++index_;
            used_ = 0;
            entered_ = false;
        }
        return {};
    }
    void consume(std::size_t n) { used_ += n; }

    // Copies n bytes that may span chunks; false when the data ends first.
    bool take(std::uint8_t* to, std::size_t n)
    {
        while (n > 0) {
            const std::span<const std::uint8_t> here = next();
            if (here.empty())
                return false;
            const std::size_t k = std::min(n, here.size());
            std::memcpy(to, here.data(), k);
            consume(k);
            to += k;
            n -= k;
        }
        return true;
    }

    bool damaged() const { return damaged_; }
    // Gives back what is left up to the end of the last chunk.
    void finish() { give_back(pieces_.back().at + pieces_.back().length + 4, true); }

private:
    void give_back(std::size_t end, bool always)
    {
        if (done_with_ && end > dropped_ && (always || end - dropped_ >= drop_step)) {
            done_with_(dropped_, end);
            dropped_ = end;
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::vector<Piece> pieces_;
    const BytesDone& done_with_;
    std::size_t index_ = 0;
    std::size_t used_ = 0;
    bool entered_ = false;
    bool damaged_ = false;
    std::size_t dropped_;  // given back up to here (what came before is the caller's)
};

// The chunks from first_data on: the data chunks, one after another, then
// only ancillary chunks up to an intact end chunk. Anything else is left to
// the general reader.
bool read_pieces(std::span<const std::uint8_t> bytes, std::size_t at, std::vector<Piece>& pieces)
{
    bool data = true;
    for (;;) {
        if (at + 12 > bytes.size())
            return false;
        const std::size_t length = be32(bytes.data() + at);
        const std::uint8_t* type = bytes.data() + at + 4;
        if (length > bytes.size() - at - 12 || !is_letter(type[0]) || !is_letter(type[1]) || !is_letter(type[2]) ||
            !is_letter(type[3]))
            return false;
        const bool is_data = std::memcmp(type, "IDAT", 4) == 0;
        if (is_data && data) {
            pieces.push_back({at + 8, length});
        } else {
            data = false;
            if (std::memcmp(type, "IEND", 4) == 0)
                return !pieces.empty() && length == 0 && piece_intact(bytes, {at + 8, 0});
            // A critical chunk here, the data chunks again among them, is
            // for the general reader to judge.
            if ((type[0] & 0x20) == 0)
                return false;
        }
        at += 12 + length;
    }
}

// The work of one decode: one thread inflates into a ring of rows, the
// others take runs of rows that begin with a row referring to no row above
// (filtered with none or left; and the first row) and unfilter them, each
// run by itself, into the pixels.
struct Stream {
    int width = 0, height = 0, channels = 0;
    std::size_t n = 0;       // a row's bytes
    std::size_t stride = 0;  // its bytes inflated, with the filter type
    int ring_rows = 0;
    std::vector<std::uint8_t> ring;
    std::vector<std::uint32_t>* out = nullptr;
    std::uint32_t* pixels = nullptr;  // out's, reserved whole
    int sizing_rows = 1;
    std::mutex sizing;
    std::atomic<int> sized{0};  // rows of out made

    std::vector<int> starts;                            // the rows that begin runs, as found
    std::vector<std::uint8_t> begins_run;               // of each inflated row (its own slot may be reused once done)
    std::unique_ptr<std::atomic<std::uint8_t>[]> done;  // rows unfiltered
    std::vector<std::uint32_t> adlers;                  // of each inflated row
    std::atomic<int> ready{0};                          // rows inflated
    std::atomic<int> start_count{0};                    // entries of starts found
    std::atomic<bool> inflated{false};                  // every row is inflated
    std::atomic<int> next_run{0};
    std::atomic<bool> failed{false};
    std::atomic<std::uint32_t> events{0};  // bumped whenever any of the above changes

    void signal()
    {
        events.fetch_add(1, std::memory_order_release);
        events.notify_all();
    }
    template <typename Condition>
    bool await(Condition condition)
    {
        for (;;) {
            const std::uint32_t seen = events.load(std::memory_order_acquire);
            if (failed.load(std::memory_order_acquire))
                return false;
            if (condition())
                return true;
            events.wait(seen, std::memory_order_acquire);
        }
    }
    void fail()
    {
        failed.store(true, std::memory_order_release);
        signal();
    }

    const std::uint8_t* row_in(int y) const { return ring.data() + static_cast<std::size_t>(y % ring_rows) * stride; }

    // Makes out's rows up to y, and some beyond, once.
    void make_room(int y)
    {
        if (sized.load(std::memory_order_acquire) > y)
            return;
        const std::lock_guard lock(sizing);
        const int have = sized.load(std::memory_order_relaxed);
        if (have > y)
            return;
        const int rows = std::min(height, std::max(y + 1, have + sizing_rows));
        out->resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width));
        sized.store(rows, std::memory_order_release);
    }

    void unfilter_runs();
};

void Stream::unfilter_runs()
{
    try {
        std::vector<std::uint8_t> zeros(n + slack), rows[2] = {zeros, zeros};
        for (;;) {
            const int run = next_run.fetch_add(1, std::memory_order_relaxed);
            if (!await([&] {
                    return start_count.load(std::memory_order_acquire) > run ||
                           inflated.load(std::memory_order_acquire);
                }))
                return;
            if (start_count.load(std::memory_order_acquire) <= run)
                return;
            int y = starts[static_cast<std::size_t>(run)];
            const std::uint8_t* above = zeros.data();
            for (;;) {
                const std::uint8_t* in = row_in(y);
                std::uint8_t* row = rows[y & 1].data();
                if (!unfilter(in, above, row, n, static_cast<std::size_t>(channels))) {
                    fail();
                    return;
                }
                adlers[static_cast<std::size_t>(y)] = adler32(1, in, stride);
                make_room(y);
                to_pixels(row, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width, channels);
                done[static_cast<std::size_t>(y)].store(1, std::memory_order_release);
                signal();
                above = row;
                if (++y == height)
                    break;
                if (!await([&] { return ready.load(std::memory_order_acquire) > y; }))
                    return;
                if (begins_run[static_cast<std::size_t>(y)])
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        fail();
    }
}

}  // namespace

bool decode_stream(std::span<const std::uint8_t> bytes, std::size_t first_data, int width, int height, int channels,
                   std::vector<std::uint32_t>& pixels, const BytesDone& done_with)
{
    std::vector<Piece> pieces;
    if (!read_pieces(bytes, first_data, pieces))
        return false;
    Feed feed(bytes, std::move(pieces), done_with);
    // The stream's header: deflate, a window of at most 32 KB, no preset dictionary.
    std::uint8_t head[2];
    if (!feed.take(head, 2) || (head[0] & 0x0F) != 8 || (head[0] >> 4) > 7 || (head[1] & 0x20) != 0 ||
        (head[0] * 256 + head[1]) % 31 != 0)
        return false;

    Stream s;
    s.width = width;
    s.height = height;
    s.channels = channels;
    s.n = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    s.stride = s.n + 1;
    const std::size_t total = static_cast<std::size_t>(height) * s.stride;
    s.ring_rows = static_cast<int>(
        std::min<std::size_t>(std::max<std::size_t>(std::max(least_ring_bytes, total / 32) / s.stride, 16),
                              static_cast<std::size_t>(height)));
    const std::size_t ring_bytes = static_cast<std::size_t>(s.ring_rows) * s.stride;
    s.ring.resize(ring_bytes + slack);
    s.starts.resize(static_cast<std::size_t>(height));
    s.begins_run.resize(static_cast<std::size_t>(height));
    s.done = std::make_unique<std::atomic<std::uint8_t>[]>(static_cast<std::size_t>(height));
    s.adlers.resize(static_cast<std::size_t>(height));
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // In huge pages, faulted in as the rows are made: here the one thread
    // that inflates sets the pace, and faulting the sheet in on the others
    // beforehand (as the strips do) made the loads slower in the median.
    pixels.clear();
    bmp::reserve_huge(pixels, count);
    s.out = &pixels;
    s.pixels = pixels.data();
    s.sizing_rows =
        static_cast<int>(std::max<std::size_t>(1, (std::size_t{1} << 18) / static_cast<std::size_t>(width)));

    const int helpers = std::clamp(std::min(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1 + height / 16),
                                   1, max_threads - 1);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(helpers));
    try {
        for (int i = 0; i < helpers; ++i)
            threads.emplace_back([&s] { s.unfilter_runs(); });
    } catch (const std::system_error&) {
        // Fewer threads: the work gets done all the same, by one at least.
    }
    auto finish = [&](bool ok) {
        if (!ok)
            s.fail();
        for (std::thread& t : threads)
            t.join();
        if (!ok || s.failed.load()) {
            std::vector<std::uint32_t>().swap(pixels);
            return false;
        }
        return true;
    };
    if (threads.empty())
        return finish(false);

    z_stream z{};
    if (inflateInit2(&z, -(8 + (head[0] >> 4))) != Z_OK)
        return finish(false);
    const std::unique_ptr<z_stream, int (*)(z_stream*)> inflater(&z, inflateEnd);
    std::size_t produced = 0;
    int published = 0, released = 0, found = 0;
    std::uint8_t spare;
    bool ended = false;
    while (!ended) {
        const std::span<const std::uint8_t> input = feed.next();
        if (input.empty())
            return finish(false);
        z.next_in = const_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), 1u << 30));
        while (z.avail_in > 0) {
            // Room up to the oldest row not yet unfiltered; past the last
            // row, a byte that must stay unused.
            if (produced < total) {
                const auto free_rows = [&] {
                    while (released < published &&
                           s.done[static_cast<std::size_t>(released)].load(std::memory_order_acquire))
                        ++released;
                    return static_cast<std::size_t>(released + s.ring_rows) * s.stride > produced;
                };
                if (!s.await(free_rows))
                    return finish(false);
                const std::size_t limit = std::min(total, static_cast<std::size_t>(released + s.ring_rows) * s.stride);
                const std::size_t at = produced % ring_bytes;
                z.next_out = s.ring.data() + at;
                z.avail_out = static_cast<uInt>(std::min(limit - produced, ring_bytes - at));
            } else {
                z.next_out = &spare;
                z.avail_out = 1;
            }
            const uInt room = z.avail_out;
            const std::uint8_t* from = z.next_in;
            const int result = inflate(&z, Z_NO_FLUSH);
            feed.consume(static_cast<std::size_t>(z.next_in - from));
            if (produced == total && z.avail_out == 0)
                return finish(false);  // more data than the image has
            produced += room - z.avail_out;
            // The rows now whole, and the runs that start among them.
            const int whole = static_cast<int>(produced / s.stride);
            if (whole > published) {
                for (int y = published; y < whole; ++y) {
                    const std::uint8_t filter = s.row_in(y)[0];
                    if (filter > 4)
                        return finish(false);
                    if (y == 0 || filter <= 1) {
                        s.starts[static_cast<std::size_t>(found++)] = y;
                        s.begins_run[static_cast<std::size_t>(y)] = 1;
                    }
                }
                published = whole;
                s.start_count.store(found, std::memory_order_release);
                s.ready.store(whole, std::memory_order_release);
                s.signal();
            }
            if (result == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (result != Z_OK)
                return finish(false);
        }
    }
    if (produced != total)
        return finish(false);
    s.inflated.store(true, std::memory_order_release);
    s.signal();
    // The stream's checksum, and nothing after it.
    std::uint8_t sum[4];
    if (!feed.take(sum, 4) || !feed.next().empty() || feed.damaged())
        return finish(false);
    feed.finish();
    if (!finish(true))
        return false;
    uLong adler = adler32_z(0, nullptr, 0);
    for (const std::uint32_t a : s.adlers)
        adler = adler32_combine(adler, a, static_cast<z_off_t>(s.stride));
    if (adler != be32(sum)) {
        std::vector<std::uint32_t>().swap(pixels);
        return false;
    }
    return true;
}

}  // namespace platform::png::rows
