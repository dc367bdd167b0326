// From exec to the first painted window, on a private X server: the program
// started in an empty folder and in a folder whose edit sheet is a large PNG,
// next to a bare toolkit window of the same size (the idle floor program)
// and to the program's window alone (its controls, faces and captions, none
// of the editor), alternating, 11 rounds unless told. "Painted" is the first grab of the
// screen in which any pixel differs from the bare screen. Prints the medians
// with the lowest and highest, and figure lines for bench.sh.
//   quillox_start_time QUILLOX BARE_WINDOW FORM_WINDOW [ROUNDS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "harness.h"

namespace {

// Milliseconds from the start of program until the screen first differs from
// bare, or nothing when it did not within 20 s.
std::optional<double> time_to_first_paint(const e2e::XServer& x, const QImage& bare, const QString& program,
                                          const QString& work_dir)
{
    QProcess process;
    process.setProcessEnvironment(x.environment());
    process.setWorkingDirectory(work_dir);
    process.setProgram(program);
    QElapsedTimer clock;
    clock.start();
    process.start();
    std::optional<double> painted;
    while (clock.elapsed() < 20000) {
        if (x.grab() != bare) {
            painted = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    e2e::stop_process(process);
    // The next round starts on a bare screen again.
    e2e::wait_until([&] { return x.grab() == bare; }, 5000, 5);
    return painted;
}

struct Spread {
    double median = 0, lowest = 0, highest = 0;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: quillox_start_time QUILLOX BARE_WINDOW FORM_WINDOW [ROUNDS]\n");
        return 2;
    }
    // Absolute: each program starts in a folder of its own.
    const QString quillox = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString bare_window = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString form_window = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 11;

    e2e::XServer x(e2e::XServer::Options{QSize(1024, 768), false});
    if (!x.ok()) {
        std::fprintf(stderr, "start time: %s\n", qPrintable(x.error()));
        return 1;
    }
    const QString empty_dir = x.scratch_dir() + "/empty";
    const QString large_dir = x.scratch_dir() + "/large";
    QDir().mkpath(empty_dir);
    QDir().mkpath(large_dir);
    // An 8192 x 8192 edit sheet of noise, as PNG: the slowest kind to load.
    {
        QImage noise(8192, 8192, QImage::Format_RGB32);
        std::mt19937 random(7);
        for (int y = 0; y < noise.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int i = 0; i < noise.width(); ++i)
                row[i] = 0xFF000000u | (random() & 0xFFFFFFu);
        }
        if (!noise.save(large_dir + "/large.png", "PNG", 10)) {
            std::fprintf(stderr, "start time: the large sheet was not written\n");
            return 1;
        }
        e2e::write_file(large_dir + "/QLX.INI", e2e::settings_text({}, large_dir + "/large.png"));
    }
    const QImage bare = x.grab();
    std::vector<double> program_empty, program_large, floor, form;
    // Each round's ratio is over the bare window of the same round, so that
    // the spread shows the program's variation rather than the machine's.
    std::vector<double> empty_ratios, large_ratios, form_ratios;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<double> f = time_to_first_paint(x, bare, bare_window, empty_dir);
        const std::optional<double> w = time_to_first_paint(x, bare, form_window, empty_dir);
        const std::optional<double> e = time_to_first_paint(x, bare, quillox, empty_dir);
        const std::optional<double> l = time_to_first_paint(x, bare, quillox, large_dir);
        if (f)
            floor.push_back(*f);
        if (e)
            program_empty.push_back(*e);
        if (l)
            program_large.push_back(*l);
        if (w)
            form.push_back(*w);
        if (f && w)
            form_ratios.push_back(*w / *f);
        if (f && e)
            empty_ratios.push_back(*e / *f);
        if (f && l)
            large_ratios.push_back(*l / *f);
    }
    const Spread f = spread(floor), e = spread(program_empty), l = spread(program_large);
    const Spread w = spread(form), er = spread(empty_ratios), lr = spread(large_ratios), wr = spread(form_ratios);
    std::printf("Exec to the first painted window, %d rounds, medians [lowest, highest]\n", rounds);
    std::printf("  bare toolkit window                      %7.1f ms [%.1f, %.1f]\n", f.median, f.lowest, f.highest);
    std::printf(
        "  the program's window alone (no editor)   %7.1f ms [%.1f, %.1f]  %.2f x the bare window"
        " (round by round %.2f x [%.2f, %.2f])\n",
        w.median, w.lowest, w.highest, f.median > 0 ? w.median / f.median : -1, wr.median, wr.lowest, wr.highest);
    std::printf(
        "  quillox, empty folder                    %7.1f ms [%.1f, %.1f]  %.2f x the bare window"
        " (round by round %.2f x [%.2f, %.2f])\n",
        e.median, e.lowest, e.highest, f.median > 0 ? e.median / f.median : -1, er.median, er.lowest, er.highest);
    std::printf(
        "  quillox, an 8192 x 8192 PNG edit sheet   %7.1f ms [%.1f, %.1f]  %.2f x the bare window"
        " (round by round %.2f x [%.2f, %.2f])\n",
        l.median, l.lowest, l.highest, f.median > 0 ? l.median / f.median : -1, lr.median, lr.lowest, lr.highest);
    std::printf("figure start_empty_vs_bare %.3f\n", f.median > 0 && !program_empty.empty() ? e.median / f.median : -1);
    std::printf("figure start_form_vs_bare %.3f\n", f.median > 0 && !form.empty() ? w.median / f.median : -1);
    std::printf("figure start_large_vs_bare %.3f\n", f.median > 0 && !program_large.empty() ? l.median / f.median : -1);
    return 0;
}
