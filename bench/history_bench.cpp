// The edit history on a 4096 x 4096 sheet: recording an 11 x 11 chip stroke
// and taking one back, and what a stroke step holds.
#include <cstdint>
#include <memory>

#include "bench/bench_support.h"
#include "editor/edit_history.h"
#include "platform/image/bitmap.h"

namespace bench {

namespace {

constexpr int side = 4096;
constexpr int stroke_pixels = 11 * 32;

// The sheet, and two materials that differ everywhere from each other and
// from the sheet, so that every stroke changes all its chips.
struct Sheets {
    platform::Bitmap sheet;
    platform::Bitmap material[2];

    Sheets()
    {
        sheet.create_blank(side, side);
        for (int m = 0; m < 2; ++m) {
            material[m].create_blank(stroke_pixels, stroke_pixels);
            for (int y = 0; y < stroke_pixels; ++y)
                for (int x = 0; x < stroke_pixels; ++x)
                    material[m].row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(m * 0x800000 + y * 512 + x);
        }
    }

    // One press: the paste as the program makes it, in the middle of the sheet.
    void paste(int m) { sheet.copy_rect(material[m], 0, 0, stroke_pixels, stroke_pixels, 2048, 2048); }
};

void stroke(editor::EditHistory& history, Sheets& sheets, int m)
{
    history.paint(sheets.sheet, 2048, 2048, stroke_pixels, stroke_pixels, [&](platform::Bitmap&) { sheets.paste(m); });
    history.end_stroke(sheets.sheet);
}

// A stroke recorded: its chips kept before the paste and compared after it.
// The history fills up to its budget and then drops its oldest steps, as in a
// long session.
void record_stroke(benchmark::State& st)
{
    Sheets sheets;
    editor::EditHistory history;
    int m = 0;
    for (auto _ : st) {
        stroke(history, sheets, m);
        m ^= 1;
    }
    editor::EditHistory one;
    stroke(one, sheets, m);
    st.counters["bytes_per_stroke"] = static_cast<double>(one.bytes());
}

// The same paste without a history, for the difference.
void paste_only(benchmark::State& st)
{
    Sheets sheets;
    int m = 0;
    for (auto _ : st) {
        sheets.paste(m);
        m ^= 1;
    }
}

void undo_stroke(benchmark::State& st)
{
    Sheets sheets;
    editor::EditHistory history;
    std::string name;
    for (int i = 0; i < 64; ++i)
        stroke(history, sheets, i & 1);
    for (auto _ : st) {
        if (!history.can_undo()) {
            st.PauseTiming();
            while (history.can_redo())
                history.redo(sheets.sheet, name);
            st.ResumeTiming();
        }
        benchmark::DoNotOptimize(history.undo(sheets.sheet, name));
    }
}

}  // namespace

void register_history_benchmarks()
{
    const auto add = [](const char* name, void (*run)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, run)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("history/paste_11x11_unrecorded", paste_only);
    add("history/record_stroke_11x11", record_stroke);
    add("history/undo_stroke_11x11", undo_stroke);
}

}  // namespace bench
