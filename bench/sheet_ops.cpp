// What the whole-sheet commands cost the main loop, at 4096, 8192 and 16384
// pixels a side: the time from the command's dispatch to the loop being back
// (the window answers nothing meanwhile), next to a memcpy of the sheet, over
// the same seconds, alternating, several rounds; medians with the lowest and
// highest. Runs on the offscreen platform, the pause off, no recovery copy.
//   quillox_sheet_ops [ROUNDS] [LARGEST_SIDE]
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "platform/window/application.h"
#include "support/program.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double median = -1, lowest = -1, highest = -1;
};

Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

struct Op {
    const char* name;
    // Runs the command once; the sheet is side x side before and after.
    std::function<void(test::Program&, int side)> run;
};

void dispatch(test::Program& program, const char* code) { program.dispatch(code); }

void set_size(test::Program& program, int side_pixels)
{
    const int chips = side_pixels / 32;
    program.state.dialog_sheet_size = platform::SheetSize{chips, chips, 0, 0, 0};
}

}  // namespace

int main(int argc, char** argv)
{
    platform::Application application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int largest = argc > 2 ? std::atoi(argv[2]) : 16384;

    const std::vector<Op> ops = {
        {"clear (the New button)", [](test::Program& p, int) { dispatch(p, "NEW"); }},
        {"  its undo", [](test::Program& p, int) { dispatch(p, "UND"); }},
        {"  its redo", [](test::Program& p, int) { dispatch(p, "RED"); }},
        {"a new sheet of the same size",
         [](test::Program& p, int side) {
             set_size(p, side);
             dispatch(p, "NWS");
         }},
        {"canvas size, one chip narrower",
         [](test::Program& p, int side) {
             p.state.dialog_sheet_size = platform::SheetSize{side / 32 - 1, side / 32, 0, 0, 0};
             dispatch(p, "RSZ");
         }},
        {"  its undo", [](test::Program& p, int) { dispatch(p, "UND"); }},
        {"copy all, a material of the same size", [](test::Program& p, int) { dispatch(p, "COP"); }},
    };

    std::printf("Whole-sheet commands: dispatch to the loop back, ms, %d rounds, medians [lowest, highest]\n", rounds);
    double worst_ms = 0, worst_ratio = 0;
    for (int side = 4096; side <= largest; side *= 2) {
        test::Program program;
        program.start();
        // The sheets of this size, put in place as a load would.
        set_size(program, side);
        program.dispatch("NWS");
        program.state.material_bitmap.release();
        program.state.material_bitmap.create_filled(side, side, 0xFF336699u);
        editor::enter_main_loop(program.state);

        const std::size_t bytes = static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4;
        std::vector<std::uint8_t> from(bytes, 1), to(bytes, 2);
        std::vector<double> copy_ms;
        std::vector<std::vector<double>> op_ms(ops.size());
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < ops.size(); ++i) {
                Clock::time_point start = Clock::now();
                std::memcpy(to.data(), from.data(), bytes);
                copy_ms.push_back(ms_since(start));
                start = Clock::now();
                ops[i].run(program, side);
                op_ms[i].push_back(ms_since(start));
            }
        }
        const Spread copy = spread(copy_ms);
        std::printf(" %d x %d (%zu MiB a sheet)\n", side, side, bytes >> 20);
        std::printf("  %-40s %8.1f [%.1f, %.1f]\n", "memcpy of the sheet", copy.median, copy.lowest, copy.highest);
        for (std::size_t i = 0; i < ops.size(); ++i) {
            const Spread s = spread(op_ms[i]);
            const double ratio = copy.median > 0 ? s.median / copy.median : -1;
            std::printf("  %-40s %8.1f [%.1f, %.1f]  %.2f x the memcpy%s\n", ops[i].name, s.median, s.lowest, s.highest,
                        ratio, s.median > 50 ? ", frozen past 50 ms" : "");
            worst_ms = std::max(worst_ms, s.median);
            worst_ratio = std::max(worst_ratio, ratio);
        }
    }
    std::printf("figure sheet_ops_worst_ms %.3f\n", worst_ms);
    std::printf("figure sheet_ops_worst_vs_memcpy %.3f\n", worst_ratio);
    return 0;
}
