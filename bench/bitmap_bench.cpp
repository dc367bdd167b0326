// Loading and saving a 4096 x 4096 24-bit sheet, next to a plain copy of the
// same bytes and to the toolkit's own reader and writer of the same file.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/image/bitmap.h"
#include "platform/image/bmp_decoder.h"
#include "platform/image/bmp_encoder.h"
#include "platform/files/file_io.h"
#include "support/program.h"

namespace bench {

namespace {

constexpr int side = 4096;

// What every benchmark of the group reads or writes: the sheet as a file and
// as a bitmap object.
struct Files {
    std::string sheet;        // a 24-bit file, kept in the page cache by reading it
    std::string ours_out;     // written by our writer
    std::string toolkit_out;  // written by the toolkit's writer
    std::string bytes;        // the sheet file's content

    // Written when the first benchmark of the group runs, so that a filtered
    // run without them does not pay for it.
    void prepare();
};

void write_sheet(const std::string& path)
{
    // Chips of one colour each, with a fine pattern so that rows differ.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels[static_cast<std::size_t>(y) * side + x] =
                test::chip_colour(x / 32, y / 32) ^ static_cast<std::uint32_t>((x ^ y) & 0x0F);
    const std::vector<std::uint8_t> file = platform::bmp::encode_24bit(side, side, pixels.data());
    test::write_bytes(path, std::string(file.begin(), file.end()));
}

void Files::prepare()
{
    if (!bytes.empty())
        return;
    write_sheet(sheet);
    bytes = platform::read_whole_file(sheet);
}

void load_ours(benchmark::State& st, const Files& files)
{
    for (auto _ : st) {
        platform::Bitmap bitmap;
        bitmap.load(files.sheet);
        benchmark::DoNotOptimize(bitmap.row(0));
    }
}

void read_file(benchmark::State& st, const Files& files)
{
    for (auto _ : st) {
        const std::string bytes = platform::read_whole_file(files.sheet);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void decode(benchmark::State& st, const Files& files)
{
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(files.bytes.data()),
                                             files.bytes.size());
    for (auto _ : st) {
        platform::bmp::Image image;
        if (!platform::bmp::decode(data, image)) {
            st.SkipWithError("the sheet did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

void load_toolkit(benchmark::State& st, const Files& files)
{
    QImageReader::setAllocationLimit(1024);  // MB
    const QString path = QString::fromStdString(files.sheet);
    for (auto _ : st) {
        QImage image;
        if (!image.load(path, "BMP")) {
            st.SkipWithError("the toolkit did not read the sheet");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The floor for both directions: the file's bytes copied once, into memory
// that is already mapped.
void copy_bytes(benchmark::State& st, const Files& files)
{
    std::vector<char> target(files.bytes.size(), 1);
    for (auto _ : st) {
        std::memcpy(target.data(), files.bytes.data(), files.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

std::unique_ptr<platform::Bitmap> loaded(const Files& files)
{
    auto bitmap = std::make_unique<platform::Bitmap>();
    bitmap->load(files.sheet);
    return bitmap;
}

// The encoding as a save runs it: piece by piece into the writer's buffer of
// 1 MB, which stays in memory, like the floor's target.
void encode(benchmark::State& st, const Files& files)
{
    const auto bitmap = loaded(files);
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (auto _ : st) {
        platform::bmp::Encoder24 encoder(side, side, bitmap->row(0));
        while (encoder.next(buffer) != 0)
            benchmark::DoNotOptimize(buffer.data());
    }
}

// The whole file into a fresh vector (tests and tools): the system's zeroing
// of the new memory comes on top.
void encode_whole(benchmark::State& st, const Files& files)
{
    const auto bitmap = loaded(files);
    for (auto _ : st) {
        const std::vector<std::uint8_t> file = platform::bmp::encode_24bit(side, side, bitmap->row(0));
        benchmark::DoNotOptimize(file.data());
    }
}

// Encoding and writing the file as the program does, piece by piece through
// one buffer, but the way the toolkit's writer does (into the page cache, no
// flush to the disk), for a like-for-like comparison.
void encode_write(benchmark::State& st, const Files& files)
{
    const auto bitmap = loaded(files);
    QFile out(QString::fromStdString(files.ours_out));
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (auto _ : st) {
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            st.SkipWithError("cannot write");
            break;
        }
        platform::bmp::Encoder24 encoder(side, side, bitmap->row(0));
        while (const std::size_t n = encoder.next(buffer))
            if (out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<qint64>(n)) !=
                static_cast<qint64>(n)) {
                st.SkipWithError("cannot write");
                break;
            }
        out.close();
    }
}

// The write alone, of bytes already encoded.
void write_only(benchmark::State& st, const Files& files)
{
    QFile out(QString::fromStdString(files.ours_out));
    for (auto _ : st) {
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(files.bytes.data(), static_cast<qint64>(files.bytes.size())) !=
                static_cast<qint64>(files.bytes.size())) {
            st.SkipWithError("cannot write");
            break;
        }
        out.close();
    }
}

// The program's own save: encode, write a temporary file, flush it to the
// disk, rename it over the old one.
void save_ours(benchmark::State& st, const Files& files)
{
    const auto bitmap = loaded(files);
    for (auto _ : st)
        bitmap->save(files.ours_out);
}

void save_toolkit(benchmark::State& st, const Files& files)
{
    QImageReader::setAllocationLimit(1024);
    QImage image;
    if (!image.load(QString::fromStdString(files.sheet), "BMP")) {
        st.SkipWithError("the toolkit did not read the sheet");
        return;
    }
    const QString path = QString::fromStdString(files.toolkit_out);
    for (auto _ : st) {
        if (!image.save(path, "BMP")) {
            st.SkipWithError("the toolkit did not write the sheet");
            break;
        }
    }
}

}  // namespace

void register_bitmap_benchmarks(const std::string& dir)
{
    // Shared by the registered benchmarks, which live to the end of the process.
    const auto files =
        std::make_shared<Files>(Files{dir + "/sheet4096.bmp", dir + "/ours.bmp", dir + "/toolkit.bmp", {}});
    const auto add = [files](const char* name, void (*run)(benchmark::State&, const Files&)) {
        benchmark::RegisterBenchmark(name,
                                     [files, run](benchmark::State& st) {
                                         files->prepare();
                                         run(st, *files);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    };
    add("memcpy/file_bytes", copy_bytes);
    add("load/bitmap", load_ours);
    add("load/read_file", read_file);
    add("load/decode", decode);
    add("load/qimage_bmp", load_toolkit);
    add("save/encode_write", encode_write);
    add("save/encode", encode);
    add("save/encode_24bit", encode_whole);
    add("save/write_only", write_only);
    add("save/bitmap_atomic_fsync", save_ours);
    add("save/qimage_bmp", save_toolkit);
}

}  // namespace bench
