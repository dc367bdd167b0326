// The recovery copy on a 4096 x 4096 sheet: what the main loop pays to hand
// a change over (the rest happens on the writer thread), next to a memcpy of
// the same pixels, and how long the writer takes until the change is on disk.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/recovery_copy.h"
#include "bench/bench_support.h"
#include "platform/files/run_identity.h"
#include "platform/image/bitmap.h"

namespace bench {

namespace {

constexpr int side = 4096;
constexpr int stroke_side = 11 * 32;  // an 11 x 11 chip stroke

struct Sheet {
    platform::Bitmap bitmap;
    Sheet()
    {
        bitmap.create_blank(side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; x += 7)
                bitmap.set_pixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 31 + y));
    }
};

// A copy that already holds unsaved work (its base is on disk), so that the
// measured changes are journal records.
std::unique_ptr<app::RecoveryCopy> unsaved_copy(const std::string& dir, const Sheet& sheet)
{
    auto copy = std::make_unique<app::RecoveryCopy>(dir, "/bench/folder", platform::current_run());
    copy->sheet_replaced(sheet.bitmap, "bench.bmp", true);
    copy->flush();
    return copy;
}

void memcpy_stroke(benchmark::State& st, const std::string&)
{
    Sheet sheet;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(stroke_side) * stroke_side);
    for (auto _ : st) {
        for (int row = 0; row < stroke_side; ++row)
            std::memcpy(out.data() + static_cast<std::size_t>(row) * stroke_side, sheet.bitmap.row(1000 + row) + 1000,
                        stroke_side * 4);
        benchmark::DoNotOptimize(out.data());
    }
}

void memcpy_sheet(benchmark::State& st, const std::string&)
{
    Sheet sheet;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(side) * side);
    for (auto _ : st) {
        std::memcpy(out.data(), sheet.bitmap.row(0), out.size() * 4);
        benchmark::DoNotOptimize(out.data());
    }
}

// The main loop's share: the pixels copied and queued (for a whole sheet, a
// snapshot that shares them). The writer is let catch up between
// iterations, outside the measurement.
void hand_over_stroke(benchmark::State& st, const std::string& dir)
{
    Sheet sheet;
    auto copy = unsaved_copy(dir, sheet);
    int i = 0;
    for (auto _ : st) {
        const int at = 32 * (i++ % 100);
        copy->pieces_changed(sheet.bitmap, {{at, at, stroke_side, stroke_side}}, "bench.bmp", true);
        st.PauseTiming();
        copy->flush();
        st.ResumeTiming();
    }
    copy->discard();
}

void hand_over_sheet(benchmark::State& st, const std::string& dir)
{
    Sheet sheet;
    auto copy = unsaved_copy(dir, sheet);
    for (auto _ : st) {
        copy->sheet_replaced(sheet.bitmap, "bench.bmp", true);
        st.PauseTiming();
        copy->flush();
        st.ResumeTiming();
    }
    copy->discard();
}

// From the hand-over until the record is appended and flushed to the disk.
void stroke_on_disk(benchmark::State& st, const std::string& dir)
{
    Sheet sheet;
    auto copy = unsaved_copy(dir, sheet);
    int i = 0;
    for (auto _ : st) {
        const int at = 32 * (i++ % 100);
        copy->pieces_changed(sheet.bitmap, {{at, at, stroke_side, stroke_side}}, "bench.bmp", true);
        copy->flush();
    }
    copy->discard();
}

// The first change after a save: the whole sheet as a new base, flushed and renamed.
void base_on_disk(benchmark::State& st, const std::string& dir)
{
    Sheet sheet;
    auto copy = unsaved_copy(dir, sheet);
    for (auto _ : st) {
        copy->state_changed("bench.bmp", false);
        copy->pieces_changed(sheet.bitmap, {{0, 0, 32, 32}}, "bench.bmp", true);
        copy->flush();
    }
    copy->discard();
}

}  // namespace

void register_recovery_benchmarks(const std::string& dir)
{
    const auto add = [dir](const char* name, void (*run)(benchmark::State&, const std::string&), int iterations = 0) {
        auto* b = benchmark::RegisterBenchmark(name, [dir, run](benchmark::State& st) { run(st, dir); })
                      ->Unit(benchmark::kMillisecond)
                      ->UseRealTime();
        if (iterations > 0)
            b->Iterations(iterations);
        else
            b->MinTime(0.5);
    };
    add("memcpy/stroke_352x352", memcpy_stroke);
    add("memcpy/sheet_4096", memcpy_sheet);
    add("recovery/hand_over_11x11", hand_over_stroke);
    // The hand-over takes microseconds and the base written after it, outside
    // the measurement, a third of a second: a fixed count, not a minimum time.
    add("recovery/hand_over_sheet", hand_over_sheet, 20);
    add("recovery/11x11_on_disk", stroke_on_disk);
    add("recovery/base_on_disk", base_on_disk);
}

}  // namespace bench
