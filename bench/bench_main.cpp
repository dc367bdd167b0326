// The in-process benchmarks, on whatever platform the environment selects
// (bench.sh picks the offscreen one), then a summary table with the ratios.
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "bench/bench_support.h"
#include "platform/window/application.h"

namespace bench {

// Gathers times and counters under each benchmark's name for print_summary, then hands every run,
// the skipped ones too, to the console reporter.
void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // Single runs, and the median of repeated ones.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Other aggregates, such as the mean or the deviation, would distort the median if they
        // were mixed in. Runs without iterations are left out because the time is divided by them
        // below.
        if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred || run.iterations == 0)
            continue;
        // The function name comes without the suffixes the library adds for minimum time,
        // repetitions and real time, so the summary can look up "load/bitmap" as it was
        // registered.
        const std::string name = run.run_name.function_name;
        // The reported time is the total over all iterations; the summary works with seconds per
        // iteration.
        times_[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
        // With several runs of one name the last one's counters stay, while the times pile up.
        for (const auto& [counter, value] : run.counters)
            counters_[name][counter] = value.value;
    }
    ConsoleReporter::ReportRuns(runs);
}

// Takes the middle of a sorted copy, so the stored order is kept. For an even number it is the
// upper of the two middle values: of 1, 2, 3 and 4 it gives 3.
double SummaryReporter::seconds(const std::string& name) const
{
    const auto it = times_.find(name);
    if (it == times_.end() || it->second.empty())
        return -1;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

namespace {

// Switches units at one millisecond: 0.00025 gives "250.0 us", 0.0123 gives "12.30 ms". Callers
// check for a positive time first, as the -1 of a benchmark that did not run would be printed as a
// time.
std::string duration(double s)
{
    std::ostringstream out;
    out << std::fixed;
    if (s < 1e-3)
        out << std::setprecision(1) << s * 1e6 << " us";
    else
        out << std::setprecision(2) << s * 1e3 << " ms";
    return out.str();
}

// Accepts the -1 that stands for a missing measurement and gives "-" for it, so callers can build
// a note without checking both sides. 3 against 2 gives "1.50x".
std::string ratio(double a, double b)
{
    if (a <= 0 || b <= 0)
        return "-";
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << a / b << "x";
    return out.str();
}

}  // namespace

// Looks up each benchmark by its registered name, so renaming one makes its row and its figure
// vanish without a message. The section headings are printed even when a filtered run leaves them
// without rows. Times used as a floor or a reference are fetched once and reused by later sections
// and by the figures at the end.
void SummaryReporter::print_summary(std::ostream& out) const
{
    // A label longer than 44 characters is not cut; it pushes the rest of its row to the right.
    const auto row = [&out](const std::string& what, const std::string& time, const std::string& note) {
        out << "  " << std::left << std::setw(44) << what << std::right << std::setw(11) << time << "   " << note
            << "\n";
    };
    // Empty when the benchmark kept no such counter; the caller then leaves out the comma as well.
    const auto paints = [this](const std::string& name) -> std::string {
        const auto it = counters_.find(name);
        if (it == counters_.end() || it->second.count("paints_per_pass") == 0)
            return "";
        std::ostringstream text;
        text << std::fixed << std::setprecision(2) << it->second.at("paints_per_pass") << " repaints/pass";
        return text.str();
    };
    // 0.0003 s of a 0.030 s period gives "1.000 % of 30 ms". The 30 ms is plain text and has to
    // change together with pass_period_seconds.
    const auto share = [](double s) {
        std::ostringstream text;
        text << std::fixed << std::setprecision(3) << s / pass_period_seconds * 100 << " % of 30 ms";
        return text.str();
    };

    out << "\nSummary (median real time per iteration)\n";
    out << " Main-loop pass, 512 x 512 sheets, pause off\n";
    for (const char* name : {"pass/paste_11x11_held", "pass/pointer_resting"}) {
        const double s = seconds(name);
        if (s > 0)
            row(name, duration(s), share(s) + (paints(name).empty() ? "" : ", " + paints(name)));
    }
    out << " Steps\n";
    // The unit for the steps here and for the edit history below; when it did not run, the
    // comparison is left out of their notes.
    const double view = seconds("memcpy/view_352x352");
    for (const char* name : {"memcpy/view_352x352", "paste_selection/1x1", "paste_selection/11x11"}) {
        const double s = seconds(name);
        // The memcpy row looks up the same value as view, so the inequality keeps it from being
        // compared with itself.
        if (s > 0)
            row(name, duration(s), share(s) + (view > 0 && s != view ? ", " + ratio(s, view) + " a view memcpy" : ""));
    }
    out << " Material view, 512 x 512 sheet: opaque / at half alpha\n";
    for (const auto& [opaque, transparent] :
         {std::pair{"redraw_material_view", "redraw_material_view/transparent"},
          std::pair{"redraw_material_view/new_place", "redraw_material_view/new_place_transparent"}}) {
        // The two rows are independent: the transparent one is printed without its ratio when the
        // opaque one did not run.
        const double a = seconds(opaque), t = seconds(transparent);
        if (a > 0)
            row(opaque, duration(a), share(a));
        if (t > 0)
            row(transparent, duration(t), share(t) + (a > 0 ? ", " + ratio(t, a) + " opaque" : ""));
    }
    out << " Edit view, a full redraw shown (copied, presented, painted), per pixel of the view\n";
    const auto counter = [this](const std::string& name, const char* what) {
        const auto it = counters_.find(name);
        return it == counters_.end() || it->second.count(what) == 0 ? -1.0 : it->second.at(what);
    };
    // Makes views of different sizes comparable: 2 ms for 1,000,000 pixels is 2 ns each. It is -1
    // when the time or the pixel counter is missing, which ratio and figure both take as not
    // measured.
    const auto per_pixel = [&](const std::string& name) {
        const double s = seconds(name), pixels = counter(name, "pixels");
        return s > 0 && pixels > 0 ? s / pixels : -1.0;
    };
    const double default_pixel = per_pixel("edit_view_redraw/default_1x");
    for (const char* name :
         {"edit_view_redraw/default_1x", "edit_view_redraw/maximised_1x", "edit_view_redraw/maximised_8x"}) {
        const double s = seconds(name);
        if (s <= 0)
            continue;
        std::ostringstream note;
        note << std::fixed << std::setprecision(0) << counter(name, "pixels") << " pixels, " << std::setprecision(2)
             << per_pixel(name) * 1e9 << " ns each";
        // Compared as a string because name is a pointer, and comparing pointers would not compare
        // the text.
        if (default_pixel > 0 && std::string(name) != "edit_view_redraw/default_1x")
            note << ", " << ratio(per_pixel(name), default_pixel) << " the default window's";
        row(name, duration(s), note.str());
    }
    out << " Edit history, 11 x 11 chip stroke on a 4096 x 4096 sheet\n";
    for (const char* name :
         {"history/paste_11x11_unrecorded", "history/record_stroke_11x11", "history/undo_stroke_11x11"}) {
        const double s = seconds(name);
        if (s > 0)
            row(name, duration(s), share(s) + (view > 0 ? ", " + ratio(s, view) + " a view memcpy" : ""));
    }
    // 121 chips of 4 KiB make 484 KiB; what the row shows beyond that is bookkeeping.
    if (const auto it = counters_.find("history/record_stroke_11x11");
        it != counters_.end() && it->second.count("bytes_per_stroke") != 0) {
        std::ostringstream bytes;
        bytes << std::fixed << std::setprecision(1) << it->second.at("bytes_per_stroke") / 1024 << " KiB";
        row("history bytes per stroke", bytes.str(), "121 chips of 4 KiB and their bookkeeping");
    }
    out << " 4096 x 4096, 24-bit (file in the page cache)\n";
    // The floor for both loading and saving. When it did not run, the notes below show "-" in its
    // place.
    const double copy = seconds("memcpy/file_bytes");
    if (copy > 0)
        row("memcpy/file_bytes", duration(copy), "the floor");
    const double qt_load = seconds("load/qimage_bmp");
    const double qt_save = seconds("save/qimage_bmp");
    for (const char* name : {"load/bitmap", "load/read_file", "load/decode"}) {
        const double s = seconds(name);
        // The second ratio is turned round, with this program's time below: 60 ms for the toolkit
        // against 20 ms here gives "3.00x", so more than one means this program is faster.
        if (s > 0)
            row(name, duration(s), ratio(s, copy) + " memcpy, Qt reader / this = " + ratio(qt_load, s));
    }
    if (qt_load > 0)
        row("load/qimage_bmp", duration(qt_load), ratio(qt_load, copy) + " memcpy");
    for (const char* name :
         {"save/encode_write", "save/encode", "save/encode_24bit", "save/write_only", "save/bitmap_atomic_fsync"}) {
        const double s = seconds(name);
        if (s > 0)
            row(name, duration(s), ratio(s, copy) + " memcpy, Qt writer / this = " + ratio(qt_save, s));
    }
    if (qt_save > 0)
        row("save/qimage_bmp", duration(qt_save), ratio(qt_save, copy) + " memcpy");
    out << " PNG, 4096 x 4096 (the same sheet; the readers read the file the toolkit wrote)\n";
    const auto bytes = [this](const std::string& name) {
        const auto it = counters_.find(name);
        return it == counters_.end() || it->second.count("bytes") == 0 ? -1.0 : it->second.at("bytes");
    };
    const double png_save = seconds("png/save");
    const double pillow_bytes = bytes("png/save_pillow");
    for (const char* name : {"png/save", "png/encode", "png/save_qimage", "png/save_pillow"}) {
        const double s = seconds(name);
        if (s <= 0)
            continue;
        std::ostringstream note;
        // The encode benchmark sets no bytes counter, so it gets neither a size nor a comparison
        // of sizes.
        if (bytes(name) > 0)
            note << std::fixed << std::setprecision(0) << bytes(name) / 1024 << " KiB";
        if (pillow_bytes > 0 && bytes(name) > 0)
            note << " (" << ratio(bytes(name), pillow_bytes) << " the peer's)";
        // Encoding alone is left out because the other rows also write a file, and the ratio would
        // set unlike work side by side.
        if (png_save > 0 && s != png_save && std::string(name) != "png/encode")
            note << ", " << ratio(s, png_save) << " this program's time";
        row(name, duration(s), note.str());
    }
    const double png_load = seconds("png/load");
    for (const char* name : {"png/load", "png/load_qimage", "png/load_pillow"}) {
        const double s = seconds(name);
        if (s > 0)
            row(name, duration(s), png_load > 0 && s != png_load ? ratio(s, png_load) + " this program's time" : "");
    }
    out << " Recovery copy, 4096 x 4096 (main loop: hand-over; writer thread: on disk)\n";
    const double stroke_copy = seconds("memcpy/stroke_352x352");
    const double sheet_copy = seconds("memcpy/sheet_4096");
    // A floor of 0 marks the rows that are floors themselves and get no ratio. The first pair is
    // spelled out because the list takes its element type from it.
    for (const auto& [name, floor] : {std::pair{"memcpy/stroke_352x352", 0.0},
                                      {"recovery/hand_over_11x11", stroke_copy},
                                      {"recovery/11x11_on_disk", stroke_copy},
                                      {"memcpy/sheet_4096", 0.0},
                                      {"recovery/hand_over_sheet", sheet_copy},
                                      {"recovery/base_on_disk", sheet_copy}}) {
        const double s = seconds(name);
        if (s > 0)
            row(name, duration(s), share(s) + (floor > 0 ? ", " + ratio(s, floor) + " its memcpy" : ""));
    }

    // The ratios that bench.sh holds against their goals, one per line.
    const auto figure = [&out](const char* name, double a, double b, double scale = 1) {
        // A figure missing either side is not printed at all, so a filtered run gives fewer lines
        // instead of a false number.
        if (a > 0 && b > 0)
            out << "figure " << name << " " << std::fixed << std::setprecision(3) << scale * a / b << "\n";
    };
    out << "\nFigures\n";
    figure("redraw_material_view_vs_view_memcpy", seconds("redraw_material_view"), view);
    figure("encode_vs_memcpy", seconds("save/encode"), copy);
    figure("encode_write_vs_write", seconds("save/encode_write"), seconds("save/write_only"));
    figure("decode_vs_memcpy", seconds("load/decode"), copy);
    // Divided by 1, this figure is the plain time in seconds, not a ratio.
    figure("png_save_seconds", png_save, 1);
    figure("png_size_vs_peer", bytes("png/save"), pillow_bytes);
    figure("png_load_vs_toolkit", png_load, seconds("png/load_qimage"));
    figure("redraw_maximised_1x_vs_default", per_pixel("edit_view_redraw/maximised_1x"), default_pixel);
    figure("redraw_maximised_8x_vs_default", per_pixel("edit_view_redraw/maximised_8x"), default_pixel);
    // The scale of 100 makes it a percentage: 0.0006 s of 0.030 s gives 2.000.
    figure("paste_held_percent_of_period", seconds("pass/paste_11x11_held"), pass_period_seconds, 100);
    out.flush();
}

}  // namespace bench

// The benchmark library reads its flags first and takes them out of the arguments; anything left
// over ends the program with 1. The application object comes before the benchmarks, which use the
// toolkit, and the summary is printed once all of them have run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    platform::Application application(argc, argv);
    // The directory and the files in it are removed when this object goes out of scope, so it has
    // to outlive the run.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    // Registering only records the benchmarks; their bodies run in RunSpecifiedBenchmarks, so a
    // filter given on the command line still decides which of them do any work.
    bench::register_loop_benchmarks();
    bench::register_bitmap_benchmarks(dir.path().toStdString());
    bench::register_history_benchmarks();
    bench::register_fill_benchmarks();
    bench::register_recovery_benchmarks(dir.path().toStdString());
    // Passed in place of the library's own console reporter, so that the same runs are both shown
    // and kept for the summary.
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_summary(std::cout);
    benchmark::Shutdown();
    return 0;
}
