// The fill on the largest sheet a bitmap takes, 512 x 512 chips of 32 pixels:
// the whole sheet is one area of equal chips, filled in one pass with the
// history recording it, and the area found alone.
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "editor/chip_fill.h"
#include "editor/main_loop.h"
#include "pointer/fill_tool.h"
#include "support/program.h"

namespace bench {

namespace {

constexpr int side = 512 * 32;

// A started program whose edit sheet is the largest, white, and whose
// material's first two chips differ, so that each fill of the whole sheet
// with one of them in turn changes every pixel.
struct LargestSheet {
    test::Program p;

    LargestSheet()
    {
        p.start();
        p.state.edit_bitmap.release();
        p.state.edit_bitmap.create_blank(side, side);
        p.state.material_bitmap.release();
        p.state.material_bitmap.create_filled(64, 32, 0xFF336633u);
        const std::vector<std::uint32_t> other(32, 0xFF225522u);
        for (int y = 0; y < 32; ++y)
            p.state.material_bitmap.write_pixels(32, y, other.data(), 32);
        editor::enter_main_loop(p.state);
    }

    void fill_with(int material_col)
    {
        p.state.sel_left = static_cast<float>(material_col);
        p.state.sel_right = static_cast<float>(material_col);
        p.state.tools.fill_request = {editor::FillRequest::Kind::Area, 100, 100, 0, 0};
        pointer::fill_chips(p.state);
    }
};

void fill_whole_sheet(benchmark::State& st)
{
    LargestSheet sheet;
    int m = 0;
    for (auto _ : st) {
        sheet.fill_with(m);
        m ^= 1;
    }
    st.counters["chips"] = 512.0 * 512.0;
}

void find_whole_area(benchmark::State& st)
{
    platform::Bitmap sheet;
    sheet.create_blank(side, side);
    for (auto _ : st)
        benchmark::DoNotOptimize(editor::equal_chip_area(sheet, 32, 100, 100).count);
}

}  // namespace

void register_fill_benchmarks()
{
    benchmark::RegisterBenchmark("fill/whole_512x512_chips", fill_whole_sheet)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(4)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("fill/area_rule_512x512_chips", find_whole_area)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(4)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

}  // namespace bench
