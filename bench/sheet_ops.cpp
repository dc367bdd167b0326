// What the whole-sheet commands cost the main loop, at 4096, 8192 and 16384
// pixels a side. Each command is dispatched as a pass does, then passes run
// until its sheet is in place: the longest stall is the longest the loop was
// away from its passes (the dispatch, or one pass; the window answers nothing
// meanwhile), beside the time until the sheet is in place, next to a memcpy of
// the sheet, over the same seconds, alternating, several rounds; medians with
// the lowest and highest. Runs on the offscreen platform, the pause off, no
// recovery copy.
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
#include <string_view>
#include <vector>

#include "editor/main_loop.h"
#include "editor/unsaved_changes.h"
#include "platform/image/bitmap.h"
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
    // Posts the command once; the sheet is side x side before and after.
    std::function<void(test::Program&, int side)> run;
};

// What one command cost: the longest the loop was away, and the time until
// its sheet was in place.
struct Cost {
    double longest_stall_ms = 0;
    double done_ms = 0;
};

Cost timed;

// The dispatch as a pass makes it, then passes (each one timed) until the
// work the command started is in place.
void dispatch(test::Program& program, const char* code)
{
    const Clock::time_point start = Clock::now();
    program.state.pending_command = code;
    Clock::time_point step = Clock::now();
    if (editor::dispatch_command(program.state) == editor::Flow::ReenterLoop)
        editor::enter_main_loop(program.state);
    double longest = ms_since(step);
    while (program.state.sheet_work.busy()) {
        step = Clock::now();
        program.pass();
        longest = std::max(longest, ms_since(step));
    }
    timed = {longest, ms_since(start)};
}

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
        {"fill, the white sheet's one area",
         [](test::Program& p, int) {
             p.state.sel_left = p.state.sel_right = p.state.sel_top = p.state.sel_bottom = 0;
             p.state.tools.fill_request = {editor::FillRequest::Kind::Area, 0, 0, 0, 0};
             dispatch(p, "FIL");
         }},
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
        {"  its undo", [](test::Program& p, int) { dispatch(p, "UND"); }},
        {"  its redo", [](test::Program& p, int) { dispatch(p, "RED"); }},
        {"load (the edit file's button), a PNG",
         [](test::Program& p, int side) {
             p.state.dialog_file_name = p.work_dir.file("sheet" + std::to_string(side) + ".png");
             // Yes to the question before a load over unsaved work.
             if (editor::has_unsaved_changes(p.state))
                 p.dialogs().answer(platform::Answer::Yes);
             dispatch(p, "RDL");
         }},
        {"  its undo", [](test::Program& p, int) { dispatch(p, "UND"); }},
        {"the next material, a PNG", [](test::Program& p, int) { dispatch(p, "NEX"); }},
        {"  the one before", [](test::Program& p, int) { dispatch(p, "BAK"); }},
    };

    std::printf(
        "Whole-sheet commands, ms, %d rounds, medians [lowest, highest]: the longest stall of the main loop "
        "while each runs, and the time until its sheet is in place\n",
        rounds);
    double worst_ms = 0, worst_ratio = 0, fill_worst_ms = 0;
    for (int side = 4096; side <= largest; side *= 2) {
        test::Program program;
        program.start();
        // The sheets of this size, put in place as a load would.
        set_size(program, side);
        program.dispatch("NWS");
        program.state.material_bitmap.release();
        program.state.material_bitmap.create_filled(side, side, 0xFF336699u);
        editor::enter_main_loop(program.state);
        // The file the load reads: a sheet of this size, with a pattern of
        // chips, as the program saves it.
        {
            platform::Bitmap file;
            file.create_filled(side, side, 0xFF336699u);
            for (int y = 0; y < side; y += 32)
                for (int x = (y / 32) % 2 * 32; x < side; x += 64)
                    file.set_pixel(x, y, 0xFF884422u);
            file.save(program.work_dir.file("sheet" + std::to_string(side) + ".png"));
        }
        // Two materials, the file and itself, for the list's buttons.
        const std::string file = program.work_dir.file("sheet" + std::to_string(side) + ".png");
        program.state.material_files = {file, file};
        program.state.material_count = 2;
        program.state.material_index = 0;

        const std::size_t bytes = static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4;
        std::vector<std::uint8_t> from(bytes, 1), to(bytes, 2);
        std::vector<double> copy_ms;
        std::vector<std::vector<double>> stall_ms(ops.size()), done_ms(ops.size());
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < ops.size(); ++i) {
                const Clock::time_point start = Clock::now();
                std::memcpy(to.data(), from.data(), bytes);
                copy_ms.push_back(ms_since(start));
                ops[i].run(program, side);
                stall_ms[i].push_back(timed.longest_stall_ms);
                done_ms[i].push_back(timed.done_ms);
            }
        }
        const Spread copy = spread(copy_ms);
        std::printf(" %d x %d (%zu MiB a sheet)\n", side, side, bytes >> 20);
        std::printf("  %-40s %25.1f [%.1f, %.1f]\n", "memcpy of the sheet", copy.median, copy.lowest, copy.highest);
        std::printf("  %-40s %25s %25s\n", "", "longest stall", "in place after");
        for (std::size_t i = 0; i < ops.size(); ++i) {
            const Spread stall = spread(stall_ms[i]);
            const Spread done = spread(done_ms[i]);
            const double ratio = copy.median > 0 ? done.median / copy.median : -1;
            char stall_text[64], done_text[64];
            std::snprintf(stall_text, sizeof stall_text, "%.1f [%.1f, %.1f]", stall.median, stall.lowest,
                          stall.highest);
            std::snprintf(done_text, sizeof done_text, "%.1f [%.1f, %.1f]", done.median, done.lowest, done.highest);
            std::printf("  %-40s %25s %25s  %5.2f x the memcpy%s\n", ops[i].name, stall_text, done_text, ratio,
                        stall.median > 50 ? ", frozen past 50 ms" : "");
            // The fill has a figure of its own.
            if (std::string_view(ops[i].name).starts_with("fill")) {
                fill_worst_ms = std::max(fill_worst_ms, stall.median);
                continue;
            }
            worst_ms = std::max(worst_ms, stall.median);
            worst_ratio = std::max(worst_ratio, ratio);
        }
    }
    std::printf("figure sheet_ops_worst_ms %.3f\n", worst_ms);
    std::printf("figure sheet_ops_slowest_done_vs_memcpy %.3f\n", worst_ratio);
    std::printf("figure sheet_ops_fill_worst_ms %.3f\n", fill_worst_ms);
    return 0;
}
