// Loading and saving a 4096 x 4096 24-bit sheet, next to a plain copy of the
// same bytes and to the toolkit's own reader and writer of the same file.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QString>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/files/file_io.h"
#include "platform/image/bitmap.h"
#include "platform/image/bmp_decoder.h"
#include "platform/image/bmp_encoder.h"
#include "platform/image/png_encoder.h"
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
    std::string png;          // the sheet as a PNG file by the toolkit's writer, for the readers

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
    QImageReader::setAllocationLimit(1024);
    QImage image;
    if (image.load(QString::fromStdString(sheet), "BMP"))
        image.save(QString::fromStdString(png), "PNG");
}

double file_size(const std::string& path)
{
    return static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
}

// The program's PNG save, as 保存 runs it in its thread: encode, write a
// temporary file, flush it, rename it over the old one.
void png_save_ours(benchmark::State& st, const Files& files)
{
    const auto bitmap = std::make_unique<platform::Bitmap>();
    bitmap->load(files.sheet);
    const std::string out = files.ours_out + ".png";
    for (auto _ : st)
        bitmap->save(out);
    st.counters["bytes"] = file_size(out);
}

// The encoding alone, into a buffer that stays in memory.
void png_encode(benchmark::State& st, const Files& files)
{
    const auto bitmap = std::make_unique<platform::Bitmap>();
    bitmap->load(files.sheet);
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (auto _ : st) {
        platform::png::Encoder encoder(side, side, bitmap->row(0), false);
        while (encoder.next(buffer) != 0)
            benchmark::DoNotOptimize(buffer.data());
    }
}

void png_save_toolkit(benchmark::State& st, const Files& files)
{
    QImageReader::setAllocationLimit(1024);
    QImage image;
    if (!image.load(QString::fromStdString(files.sheet), "BMP")) {
        st.SkipWithError("the toolkit did not read the sheet");
        return;
    }
    const QString path = QString::fromStdString(files.toolkit_out + ".png");
    for (auto _ : st)
        if (!image.save(path, "PNG")) {
            st.SkipWithError("the toolkit did not write the sheet");
            break;
        }
    st.counters["bytes"] = file_size(path.toStdString());
}

void png_load_ours(benchmark::State& st, const Files& files)
{
    for (auto _ : st) {
        platform::Bitmap bitmap;
        bitmap.load(files.png);
        benchmark::DoNotOptimize(bitmap.row(0));
    }
}

void png_load_toolkit(benchmark::State& st, const Files& files)
{
    QImageReader::setAllocationLimit(1024);
    const QString path = QString::fromStdString(files.png);
    for (auto _ : st) {
        QImage image;
        if (!image.load(path, "PNG")) {
            st.SkipWithError("the toolkit did not read the sheet");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The peer library at its defaults, when it is installed: one run of its
// script gives the median save and load times, reported as manual times.
void png_peer(benchmark::State& st, const Files& files, const char* what)
{
    QProcess peer;
    const std::string out = files.toolkit_out + ".peer.png";
    peer.start(QStringLiteral(QUILLOX_BENCH_DIR "/pillow_png.py"),
               {QString::fromStdString(files.sheet), QString::fromStdString(out), QStringLiteral("3")});
    if (!peer.waitForFinished(600000) || peer.exitStatus() != QProcess::NormalExit || peer.exitCode() != 0) {
        st.SkipWithError("the peer library is not installed");
        return;
    }
    double seconds = -1, bytes = -1;
    for (const QByteArray& line : peer.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && words[0] == what)
            seconds = words[1].toDouble();
        if (words.size() == 2 && words[0] == "size")
            bytes = words[1].toDouble();
    }
    for (auto _ : st)
        st.SetIterationTime(seconds);
    st.counters["bytes"] = bytes;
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
    const auto files = std::make_shared<Files>(
        Files{dir + "/sheet4096.bmp", dir + "/ours.bmp", dir + "/toolkit.bmp", {}, dir + "/sheet4096.png"});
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
    add("png/save", png_save_ours);
    add("png/encode", png_encode);
    add("png/save_qimage", png_save_toolkit);
    add("png/load", png_load_ours);
    add("png/load_qimage", png_load_toolkit);
    for (const char* what : {"save", "load"})
        benchmark::RegisterBenchmark((std::string("png/") + what + "_pillow").c_str(),
                                     [files, what](benchmark::State& st) {
                                         files->prepare();
                                         png_peer(st, *files, what);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
}

}  // namespace bench
