// PNG save and load of 4096 x 4096 sheets next to their peers (Pillow,
// libpng and Qt's writer; Qt's reader, Pillow and libspng), in alternating
// rounds: each round runs every contestant once, in an order that turns
// from round to round, so that all see the same seconds of a shared
// machine. Prints the medians with their spread, the ratio of this
// program's time to the fastest peer's of the same round, and "figure"
// lines for bench.sh.
//   quillox_png_race [ROUNDS] [SIDE]       (5 rounds, 4096 unless given)
//   quillox_png_race --peak FILE           (one load; its peak memory over the sheet)
#include <png.h>
#include <spng.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file_io.h"
#include "platform/image/bitmap.h"
#include "platform/image/bmp_encoder.h"
#include "platform/image/png_encoder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never steps back, so a difference of two readings stays valid even if the wall
// clock is set during a race.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Depends on its arguments alone, so the contents come out identical in every run. The arithmetic
// is unsigned and wraps by definition. Callers reduce the result with % or a mask to the range
// they need.
std::uint32_t hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0)
{
    // The offsets on b and c keep those terms non-zero when the arguments are left at 0.
    // Multiplication binds tighter than ^, so three products are mixed.
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    // Folds the high bits down: callers take small remainders or the low 24 bits, which a bare
    // product would mix poorly.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// The three contents: the chip sheet the other benchmarks use, noise, and a
// map painted from a tileset of shaded, dithered chips laid out in regions.
std::vector<std::uint32_t> make_content(const std::string& kind, int side)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
    auto at = [&](int x, int y) -> std::uint32_t& { return pixels[static_cast<std::size_t>(y) * side + x]; };
    // Any kind other than "noise" and "sheet" ends up in the last branch and gets the map.
    if (kind == "noise") {
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | (hash(static_cast<std::uint32_t>(i), 1) & 0xFFFFFFu);
    } else if (kind == "sheet") {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // One flat colour per 32-pixel chip, with a fine pattern over it. At x = 100, y =
                // 40: col 3, row 1, so r = 16 + 111 = 127, g = 16 + 53 = 69, b = 16 + 32 = 48,
                // giving 0xFF7F4530. Then (100 ^ 40) & 15 = 12 turns the last byte into 0x3C.
                const auto col = static_cast<std::uint32_t>(x / 32), row = static_cast<std::uint32_t>(y / 32);
                const std::uint32_t r = 16 + (col * 37) % 224, g = 16 + (row * 53) % 224,
                                    b = 16 + (col * 7 + row * 11) % 224;
                // The mask limits the XOR to the low four bits of blue, so red, green and alpha
                // stay flat within a chip.
                at(x, y) = (0xFF000000u | (r << 16) | (g << 8) | b) ^ static_cast<std::uint32_t>((x ^ y) & 0x0F);
            }
    } else {
        constexpr int chip = 32, kinds = 6, variants = 8;
        // The 48 tiles lie one after another, row by row: row y of tile t starts at (t * 32 + y) *
        // 32.
        std::vector<std::uint32_t> tiles(static_cast<std::size_t>(kinds * variants) * chip * chip);
        for (int t = 0; t < kinds * variants; ++t) {
            // t / variants is the kind, so its eight variants share one base colour and differ
            // only in their dither and marks.
            const std::uint32_t base = hash(static_cast<std::uint32_t>(t / variants), 7);
            for (int y = 0; y < chip; ++y)
                for (int x = 0; x < chip; ++x) {
                    // A diagonal ramp of -4 to 3 plus a dither of -2 to 2, so -6 to 5 in all. The
                    // hash is cast to int before the subtraction, because an unsigned value would
                    // wrap instead of going below zero.
                    const int shade = (x + y) / 8 - 4 + static_cast<int>(hash(t, x, y) % 5) - 2;
                    // The top row and left column of each tile are darkened; variants 5 to 7 also
                    // get dark diagonals where x + y is a multiple of 11.
                    const bool edge = x == 0 || y == 0 || (t % variants > 4 && (x + y) % 11 == 0);
                    std::uint32_t p = 0;
                    for (int c = 0; c < 3; ++c) {
                        // Halving and adding 64 puts the base between 64 and 191. A base byte of
                        // 200 with shade 2 gives 100 + 64 + 12 = 176, or 136 on an edge. The
                        // darkest case is 64 - 36 - 40 = -12, which is why the value is clamped
                        // before it is shifted into place.
                        int v = static_cast<int>((base >> (8 * c)) & 0xFF) / 2 + 64 + shade * 6 - (edge ? 40 : 0);
                        p |= static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << (8 * c);
                    }
                    tiles[(static_cast<std::size_t>(t) * chip + y) * chip + x] = 0xFF000000u | p;
                }
        }
        // Counts whole chips only: a side of 4096 gives 128 cells each way.
        const int cells = side / chip;
        for (int cy = 0; cy < cells; ++cy)
            for (int cx = 0; cx < cells; ++cx) {
                // Regions change every 9 cells across and 7 down, and a shift of 0 to 2 shared by
                // a 5 x 5 block roughens their borders. Cell (20, 15) has 2 + 2 plus that shift:
                // 4, 5, or 6, which wraps to kind 0.
                const int region = static_cast<int>((cx / 9 + cy / 7 + hash(cx / 5, cy / 5) % 3) % kinds);
                // Roughly two cells in three take variant 0 of their kind, so identical tiles
                // recur often, and the others draw one of the eight. The third hash argument keeps
                // this choice apart from the draw itself.
                const int t =
                    region * variants + static_cast<int>(hash(cx, cy, 3) % 3 == 0 ? hash(cx, cy) % variants : 0);
                for (int y = 0; y < chip; ++y)
                    std::copy_n(&tiles[(static_cast<std::size_t>(t) * chip + y) * chip], chip,
                                &at(cx * chip, cy * chip + y));
            }
    }
    return pixels;
}

// The peers.
bool libpng_save(const std::string& path, int side, const std::uint32_t* pixels)
{
    // Opened before libpng allocates anything, so the early return has nothing to free.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // With no handlers given, libpng uses its own: an error prints a message and jumps to the
    // point set with setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // setjmp returns 0 when first called. An error in a libpng call further down comes back here
    // with a non-zero value and takes the else branch, so both paths reach the same cleanup. The
    // two pointers are not changed after this point and are still valid then.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Three 8-bit channels and no alpha. Compression level and row filters are left at
        // libpng's defaults.
        png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The header must be out before the filler is set: the file stays RGB, and the filler and
        // byte order only describe the rows handed in afterwards.
        png_write_info(png, info);
        // The pixels' bytes in memory are blue, green, red and a fourth to drop.
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        png_set_bgr(png);
        for (int y = 0; y < side; ++y)
            png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<std::size_t>(y) * side));
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Reached after success and failure alike; it also copes with a struct that could not be
    // created.
    png_destroy_write_struct(&png, &info);
    // Closing writes out what stdio still buffers, so that cost falls within the measured time.
    std::fclose(file);
    return ok;
}

bool libspng_load(const std::string& path)
{
    // The context reads from this buffer while decoding, so it must live until the context is
    // freed. Reading the file is part of the measured load.
    const std::string bytes = platform::read_whole_file(path);
    spng_ctx* ctx = spng_ctx_new(0);
    std::size_t size = 0;
    // Each spng call returns 0 on success, and the chain stops at the first failure, so a null
    // context reaches none of them.
    bool ok = ctx && spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        // Allocated inside the call, so the cost of fresh memory counts here as it does for a
        // reader that creates its own image.
        std::vector<unsigned char> out(size);
        ok = spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

// Pillow, kept running between its turns.
class Pillow {
public:
    Pillow()
    {
        // The directory is a string literal joined at compile time. The script is started as the
        // program itself, so it has to be executable.
        process_.start(QStringLiteral(QUILLOX_BENCH_DIR "/pillow_png.py"), {"--serve"});
        ready_ = process_.waitForStarted(10000);
    }
    ~Pillow()
    {
        // End of input tells the script to finish. If it is still running after ten seconds,
        // QProcess's destructor kills it.
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }
    // The answer to one line, or "" when Pillow is not there.
    std::string ask(const std::string& line)
    {
        if (!ready_)
            return "";
        // The protocol is one line out, one line back. No event loop runs here, so the waiting
        // below is what actually sends the buffered bytes.
        process_.write((line + "\n").c_str());
        // An answer may arrive in pieces, so this waits until a whole line is there, at most two
        // minutes for each piece.
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(120000)) {
                // Giving up is final: a late answer would otherwise be taken for the reply to the
                // next request.
                ready_ = false;
                return "";
            }
        return process_.readLine().trimmed().toStdString();
    }
    // The time is the number the script answers with, not a clock around the request, so waiting
    // on the pipe is not added here. Without an answer the result is -1, which stats() drops.
    double timed(const std::string& line)
    {
        const std::string answer = ask(line);
        return answer.empty() ? -1 : std::stod(answer);
    }

private:
    QProcess process_;
    bool ready_ = false;
};

// -1 means nothing was measured; callers test the sign before they print or record a value.
struct Stats {
    double median = -1, low = -1, high = -1;
};

// Takes its own copy, since it filters and sorts. Given 0.5, -1, 0.2, 0.4 and 0.3 it drops the
// failure and returns a median of 0.35, the mean of the two middle values, with 0.2 and 0.5 as the
// ends.
Stats stats(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

std::string fixed(double v, int digits)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(digits);
    out << v;
    return out.str();
}

struct Contestant {
    // Also the key under which race() files times and ratios, so names must differ within one
    // race.
    std::string name;
    std::function<double()> run;  // seconds, negative when it could not run
    bool peer = true;             // the first, and any that is not a peer, are this program's
};

// Runs the contestants in turns; the first is this program. Prints each
// one's median and spread and returns the per-round ratios of the first to
// the fastest of the others.
Stats race(const std::string& title, std::vector<Contestant> all, int rounds,
           const std::function<std::string(const std::string&)>& note = {})
{
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::vector<double>> ratios;
    for (int r = 0; r < rounds; ++r) {
        // This round's times only, so a ratio never mixes two rounds.
        std::map<std::string, double> now;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Round r starts with contestant r: with four of them, round 1 runs 1, 2, 3, 0.
            const Contestant& c = all[(i + static_cast<std::size_t>(r)) % all.size()];
            now[c.name] = c.run();
            times[c.name].push_back(now[c.name]);
        }
        // Peers that failed this round are passed over; -1 remains if none finished, and the round
        // then adds no ratio.
        double fastest = -1;
        for (std::size_t i = 1; i < all.size(); ++i)
            if (all[i].peer && now[all[i].name] > 0 && (fastest < 0 || now[all[i].name] < fastest))
                fastest = now[all[i].name];
        for (std::size_t i = 0; i < all.size(); ++i)
            if ((i == 0 || !all[i].peer) && fastest > 0 && now[all[i].name] > 0)
                ratios[all[i].name].push_back(now[all[i].name] / fastest);
    }
    std::cout << " " << title << "\n";
    for (const Contestant& c : all) {
        const Stats s = stats(times[c.name]);
        // At least one space follows the name, and shorter names are padded to column 16: "Qt"
        // gets 14.
        std::cout << "   " << c.name << std::string(16 - std::min<std::size_t>(c.name.size(), 15), ' ');
        if (s.median < 0)
            std::cout << "not measured (not installed, or it failed)";
        else
            std::cout << fixed(s.median, 3) << " s (" << fixed(s.low, 3) << "-" << fixed(s.high, 3) << ")";
        if (note)
            std::cout << "  " << note(c.name);
        std::cout << "\n";
    }
    // Peers have no ratios, and operator[] gives them an empty list, whose median of -1 prints
    // nothing.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Stats ratio = stats(ratios[all[i].name]);
        if ((i == 0 || !all[i].peer) && ratio.median > 0)
            std::cout << "   " << (i == 0 ? std::string("this program") : all[i].name)
                      << " / the fastest peer of each round: " << fixed(ratio.median, 2) << "x (" << fixed(ratio.low, 2)
                      << "-" << fixed(ratio.high, 2) << ")\n";
    }
    // The median here is -1 if no round had both this program and a peer finish.
    const Stats ratio = stats(ratios[all[0].name]);
    return ratio;
}

double file_bytes(const std::string& path)
{
    // The overload with an error code reports a missing file through it instead of throwing.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<double>(size);
}

// Reads one value from lines such as "VmRSS:    1234 kB". The colon in the key stops a longer
// field name from matching, and stol skips the blanks and ends at the unit. Returns -1 if the
// field is absent.
long status_kib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// One load in a process of its own: the most memory it held beyond what the
// process held before, as a share of the sheet's pixels.
int peak(const std::string& path)
{
    {
        // Writing 5 resets the kernel's peak resident size to the current one, so memory used
        // during startup does not count as the load's. The temporary stream closes at the end of
        // the statement, before the first reading.
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    const long before = status_kib("VmRSS");
    platform::Bitmap bitmap;
    bitmap.load(path);
    const long high = status_kib("VmHWM");
    const double sheet = 4.0 * bitmap.width() * bitmap.height();
    // The status values are in KiB. A growth of 81920 KiB on a 4096 x 4096 sheet of 64 MiB prints
    // 1.250. peak_of() looks for the leading word "peak ", so the two must change together.
    std::cout << "peak " << fixed((static_cast<double>(high - before) * 1024) / sheet, 3) << " " << bitmap.width()
              << "\n";
    return 0;
}

double peak_of(const std::string& self, const std::string& path)
{
    QProcess child;
    // Starts this same program again, so the load is measured without the sheets and images the
    // parent holds.
    child.start(QString::fromStdString(self), {"--peak", QString::fromStdString(path)});
    if (!child.waitForFinished(300000))
        return -1;
    const std::string out = child.readAllStandardOutput().toStdString();
    // stod stops at the blank before the width, so only the share is returned.
    return out.rfind("peak ", 0) == 0 ? std::stod(out.substr(5)) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Handled before the Qt application and Pillow are set up, so the measuring process stays
    // small.
    if (argc == 3 && std::string(argv[1]) == "--peak")
        return peak(argv[2]);
    QCoreApplication application(argc, argv);
    // atoi gives 0 for text that is no number, which becomes one round here and a side of 64
    // below.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int side = argc > 2 ? std::clamp(std::atoi(argv[2]), 64, 16384) : 4096;
    // Declared before Pillow, hence destroyed after it: the script has ended by the time the
    // directory and its files are removed.
    QTemporaryDir temp;
    if (!temp.isValid())
        return 1;
    const std::string dir = temp.path().toStdString();
    // In megabytes. The largest side, 16384, needs 1024 of them at four bytes a pixel, more than
    // Qt's default limit allows.
    QImageReader::setAllocationLimit(2048);
    Pillow pillow;
    std::vector<std::string> figures;
    // A value that was not measured leaves its line out rather than reporting -1.
    auto figure = [&figures](const std::string& name, double value) {
        if (value > 0)
            figures.push_back("figure " + name + " " + fixed(value, 3));
    };

    std::cout << "PNG, " << side << " x " << side << " opaque sheets: medians of " << rounds
              << " alternating rounds (lowest-highest)\n";
    for (const std::string kind : {"sheet", "noise", "map"}) {
        std::vector<std::uint32_t> pixels = make_content(kind, side);
        const std::string bmp = dir + "/" + kind + ".bmp";
        {
            // Hands Pillow the same pixels as a file. The inner block frees the encoded bytes
            // before the races start.
            const auto file = platform::bmp::encode_24bit(side, side, pixels.data());
            std::ofstream(bmp, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        // Sent ahead of the race, so reading the BMP is in no measured time. ask() also consumes
        // the reply, which keeps later answers matched to their requests.
        pillow.ask("open " + kind + " " + bmp);
        // Wraps the pixels without copying them, so the vector must outlive the image and stay
        // unchanged.
        const QImage qimage(reinterpret_cast<const uchar*>(pixels.data()), side, side, side * 4, QImage::Format_RGB32);
        platform::Bitmap bitmap;
        // Gets a copy of its own, because the other contestants still read the original vector.
        bitmap.adopt_pixels(side, side, std::vector<std::uint32_t>(pixels));
        const std::string ours = dir + "/" + kind + ".ours.png", by_pillow = dir + "/" + kind + ".pillow.png";
        const std::string by_libpng = dir + "/" + kind + ".libpng.png", by_qt = dir + "/" + kind + ".qt.png";
        auto timed = [](const std::function<bool()>& f) {
            const auto start = Clock::now();
            return f() ? seconds_since(start) : -1.0;
        };
        // Keys must match the contestants' names exactly: the note looks them up with at(), which
        // throws on an unknown name.
        const std::map<std::string, std::string> outputs = {{"this program", ours},
                                                            {"  no flush", ours + ".plain"},
                                                            {"Pillow", by_pillow},
                                                            {"libpng", by_libpng},
                                                            {"Qt", by_qt}};
        // One save before the race, so that each note can be compared with the same size. It is -1
        // when Pillow is absent, and the comparison is then left out.
        const double pillow_size = [&] {
            pillow.timed("save " + kind + " " + by_pillow);
            return file_bytes(by_pillow);
        }();
        const Stats save =
            race("save, " + kind + " (this program: encode, write, flush, rename; sizes against Pillow's default)",
                 {{"this program",
                   [&] {
                       return timed([&] {
                           bitmap.save(ours);
                           return true;
                       });
                   }},
                  // The same encoding written to a plain file, not flushed to
                  // the disk nor renamed, as the peers write theirs.
                  {"  no flush",
                   [&] {
                       return timed([&] {
                           platform::png::Encoder encoder(side, side, pixels.data(), false);
                           // The stream closes as the lambda returns, before the clock is read, so
                           // the last buffered bytes count as well.
                           std::ofstream out(ours + ".plain", std::ios::binary);
                           std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
                           // The encoder fills at most 1 MiB at a time, and a count of 0 ends the
                           // file.
                           while (const std::size_t n = encoder.next(buffer))
                               out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(n));
                           return out.good();
                       });
                   },
                   false},
                  {"Pillow", [&] { return pillow.timed("save " + kind + " " + by_pillow); }},
                  {"libpng", [&] { return timed([&] { return libpng_save(by_libpng, side, pixels.data()); }); }},
                  {"Qt", [&] { return timed([&] { return qimage.save(QString::fromStdString(by_qt), "PNG"); }); }}},
                 rounds, [&](const std::string& who) {
                     // Notes are asked for after all rounds, so this is the size of the file the
                     // last one left.
                     const double bytes = file_bytes(outputs.at(who));
                     if (bytes < 0)
                         return std::string();
                     return fixed(bytes / 1048576, 1) + " MiB" +
                            (pillow_size > 0 ? " (" + fixed(bytes / pillow_size, 3) + "x Pillow's)" : "");
                 });
        figure("png_save_" + kind + "_vs_fastest", save.median);
        if (pillow_size > 0)
            figure("png_size_" + kind + "_vs_pillow", file_bytes(ours) / pillow_size);

        for (const auto& [file, whose] : {std::pair{ours, "this program's"}, std::pair{by_pillow, "Pillow's"}}) {
            // Pillow's file is missing when Pillow could not run; its load race is then skipped.
            if (file_bytes(file) < 0)
                continue;
            // An ordinary variable for the lambdas to capture, which C++17 does not allow for a
            // structured binding.
            const std::string path = file;
            const Stats load = race(
                std::string("load, ") + kind + " (" + whose + " file)",
                {{"this program",
                  [&] {
                      return timed([&] {
                          platform::Bitmap b;
                          b.load(path);
                          return true;
                      });
                  }},
                 {"Qt", [&] { return timed([&] { return !QImage(QString::fromStdString(path), "PNG").isNull(); }); }},
                 {"Pillow", [&] { return pillow.timed("load " + path); }},
                 {"libspng", [&] { return timed([&] { return libspng_load(path); }); }}},
                rounds);
            // The map gives png_load_map_vs_fastest for this program's file and
            // png_load_map_pillow_file_vs_fastest for Pillow's.
            figure(std::string("png_load_") + kind + (file == ours ? "" : "_pillow_file") + "_vs_fastest", load.median);
        }
        if (kind == "map")
            figure("png_load_peak_map_vs_sheet", peak_of(argv[0], ours));
        // A file of another writer goes through the reader that inflates on
        // one thread and unfilters on others: its memory too.
        if (kind == "noise" && file_bytes(by_pillow) > 0) {
            const double share = peak_of(argv[0], by_pillow);
            std::cout << " load, noise (Pillow's file): peak memory over the process before it, "
                      << (share > 0 ? fixed(share, 3) + "x the sheet's pixels" : std::string("not measured")) << "\n";
            figure("png_load_peak_noise_pillow_file_vs_sheet", share);
        }
    }
    // The largest measure of the load's memory: 8192 x 8192 noise, 256 MiB of pixels.
    {
        const int big = 8192;
        std::vector<std::uint32_t> pixels = make_content("noise", big);
        platform::Bitmap bitmap;
        bitmap.adopt_pixels(big, big, std::move(pixels));
        const std::string path = dir + "/noise8192.png";
        bitmap.save(path);
        // Lets go of the sheet before the child starts, so the parent does not hold 256 MiB while
        // the child loads its own.
        bitmap.release();
        const double share = peak_of(argv[0], path);
        std::cout << " load, 8192 x 8192 noise: peak memory over the process before it, "
                  << (share > 0 ? fixed(share, 3) + "x the sheet's pixels" : std::string("not measured")) << "\n";
        figure("png_load_peak_noise8192_vs_sheet", share);
    }
    std::cout << "\n";
    // Printed last and together, after the readable report.
    for (const std::string& line : figures)
        std::cout << line << "\n";
    return 0;
}
