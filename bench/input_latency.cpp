// How soon what the user paints is on the screen: the real program on a
// private X server, driven through the XTEST extension, the screen read back
// with XGetImage in a loop; next to a bare toolkit window that paints on the
// press and move events (bare_stamp_window), in the same run.
//   - press to screen: the pointer over a white chip, the button goes down,
//     until the chip's centre shows the stamp (every chip of the view once,
//     the press at a random moment of the program's pass);
//   - a serpentine stroke over the 11 x 11 chips at a given speed, the
//     pointer reported every 2 ms: how many chips end painted, and for each
//     painted chip the time from the report that brought the pointer into it
//     (or across it) to the chip on the screen.
// Prints a table, then "figure NAME VALUE" lines for bench.sh.
//   quillox_input_latency BARE_WINDOW_PROGRAM
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "pointer/chip_path.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::XServer;

constexpr int chip = 32;
constexpr int chips = 11;
constexpr int view_left = 8;
constexpr int view_top = 8;
constexpr std::uint32_t white = 0xFFFFFF;
constexpr auto report_interval = std::chrono::milliseconds(2);

double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - static_cast<double>(below));
}

// One X connection of our own for each thread that talks to the server.
struct Connection {
    Display* display = nullptr;
    explicit Connection(const QString& name) : display(XOpenDisplay(name.toLocal8Bit().constData())) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

std::uint32_t pixel_at(Display* d, int x, int y)
{
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return value;
}

// The centres of the view's chips, one row of the screen per row of chips.
struct CentreScan {
    std::array<std::uint32_t, chips * chips> colour{};
    std::array<Clock::time_point, chips> row_read{};

    void read(Display* d, QPoint view)
    {
        for (int row = 0; row < chips; ++row) {
            XImage* image = XGetImage(d, DefaultRootWindow(d), view.x() + chip / 2, view.y() + row * chip + chip / 2,
                                      (chips - 1) * chip + 1, 1, AllPlanes, ZPixmap);
            row_read[static_cast<std::size_t>(row)] = Clock::now();
            for (int col = 0; col < chips; ++col)
                colour[static_cast<std::size_t>(row * chips + col)] =
                    image != nullptr ? static_cast<std::uint32_t>(XGetPixel(image, col * chip, 0)) & 0xFFFFFFu : 0;
            if (image != nullptr)
                XDestroyImage(image);
        }
    }
};

// Something to paint in: the program or the bare window, started afresh
// with a white view; its view's top-left corner in root pixels.
class Target {
public:
    virtual ~Target() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
    QPoint view() const { return view_; }

protected:
    QPoint view_;
};

// The program at its default size, or opening as large as the screen (as it
// comes back maximised), its settings of its own.
class Program final : public Target {
public:
    explicit Program(XServer& x, QSize open_size = {}) : x_(x), open_size_(open_size) {}

    bool start() override
    {
        stop();
        work_ = std::make_unique<QTemporaryDir>();
        const QString chips_file = work_->filePath("chips.bmp");
        e2e::write_file(chips_file, e2e::chip_sheet_bmp(512, 512));
        e2e::write_file(work_->filePath("QLX.INI"), e2e::settings_text({chips_file}));
        const QString config = work_->filePath("config");
        QDir().mkpath(config + "/quillox");
        if (open_size_.isValid())
            e2e::write_file(config + "/quillox/settings",
                            QString("window=%1 %2\n").arg(open_size_.width()).arg(open_size_.height()).toStdString());
        app_ = std::make_unique<e2e::Quillox>(x_, work_->path(), QStringList{"XDG_CONFIG_HOME=" + config});
        if (!app_->wait_ready())
            return false;
        view_ = app_->root(view_left, view_top);
        return true;
    }

    void stop() override
    {
        app_.reset();
        work_.reset();
    }

private:
    XServer& x_;
    QSize open_size_;
    std::unique_ptr<QTemporaryDir> work_;
    std::unique_ptr<e2e::Quillox> app_;
};

class BareWindow final : public Target {
public:
    BareWindow(XServer& x, QString program) : x_(x), program_(std::move(program)) {}
    ~BareWindow() override { stop(); }

    bool start() override
    {
        stop();
        process_.setProcessEnvironment(x_.environment());
        process_.start(program_, {});
        if (!process_.waitForStarted(5000))
            return false;
        const auto window = x_.wait_for_window(QStringLiteral("bare stamp window"));
        if (!window)
            return false;
        const auto rect = x_.window_rect(*window);
        if (!rect)
            return false;
        view_ = rect->topLeft() + QPoint(view_left, view_top);
        return true;
    }

    void stop() override
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        e2e::stop_process(process_);
        e2e::wait_until([&] { return x_.windows_titled(QStringLiteral("bare stamp window")).empty(); }, 3000);
    }

private:
    XServer& x_;
    QString program_;
    QProcess process_;
};

QPoint centre_of(QPoint view, int col, int row) { return view + QPoint(col * chip + chip / 2, row * chip + chip / 2); }

// Every chip of the view pressed once; milliseconds from each press to its
// chip on the screen.
std::vector<double> press_latencies(Display* d, QPoint view, std::mt19937& random)
{
    std::vector<double> latencies;
    std::uniform_int_distribution<int> settle_ms(20, 50);
    for (int i = 0; i < chips * chips; ++i) {
        const QPoint c = centre_of(view, i % chips, i / chips);
        XTestFakeMotionEvent(d, -1, c.x(), c.y(), 0);
        XSync(d, False);
        // The pointer has come to rest; the press falls anywhere in a pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms(random)));
        const Clock::time_point pressed = Clock::now();
        XTestFakeButtonEvent(d, 1, True, 0);
        XFlush(d);
        std::optional<double> seen;
        while (!seen) {
            if (pixel_at(d, c.x(), c.y()) != white)
                seen = ms_between(pressed, Clock::now());
            else if (ms_between(pressed, Clock::now()) > 1000)
                break;
        }
        XTestFakeButtonEvent(d, 1, False, 0);
        XSync(d, False);
        if (seen)
            latencies.push_back(*seen);
    }
    return latencies;
}

struct StrokeResult {
    int painted = 0;
    std::vector<double> lags;
};

// The serpentine: along each row of chip centres, down to the next at the
// row's end, back along it.
std::vector<QPoint> serpentine_corners(QPoint view)
{
    std::vector<QPoint> corners;
    for (int row = 0; row < chips; ++row) {
        const bool rightwards = row % 2 == 0;
        corners.push_back(centre_of(view, rightwards ? 0 : chips - 1, row));
        corners.push_back(centre_of(view, rightwards ? chips - 1 : 0, row));
    }
    return corners;
}

StrokeResult serpentine(const QString& display_name, QPoint view, double pixels_per_second)
{
    const std::vector<QPoint> corners = serpentine_corners(view);
    // The places reported, one every report_interval along the path.
    std::vector<QPoint> places{corners.front()};
    const double step = pixels_per_second * std::chrono::duration<double>(report_interval).count();
    double carried = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        const QPoint from = corners[i - 1];
        const QPoint to = corners[i];
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        double along = step - carried;
        for (; along <= length; along += step) {
            const double t = along / length;
            places.emplace_back(static_cast<int>(std::lround(from.x() + (to.x() - from.x()) * t)),
                                static_cast<int>(std::lround(from.y() + (to.y() - from.y()) * t)));
        }
        carried = length - (along - step);
    }
    if (places.back() != corners.back())
        places.push_back(corners.back());

    Connection sender(display_name);
    Connection reader(display_name);
    Display* s = sender.display;
    XTestFakeMotionEvent(s, -1, places[0].x(), places[0].y(), 0);
    XSync(s, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // When each chip was entered: the report whose move reached or crossed it.
    std::array<std::optional<Clock::time_point>, chips * chips> entered{};
    const auto enter = [&](pointer::ChipAt at, Clock::time_point when) {
        if (at.col >= 0 && at.col < chips && at.row >= 0 && at.row < chips) {
            auto& slot = entered[static_cast<std::size_t>(at.row * chips + at.col)];
            if (!slot)
                slot = when;
        }
    };
    std::atomic<bool> done{false};
    std::thread send([&] {
        const Clock::time_point start = Clock::now();
        XTestFakeButtonEvent(s, 1, True, 0);
        XFlush(s);
        enter(pointer::chip_of(places[0].x() - view.x(), places[0].y() - view.y(), chip), start);
        for (std::size_t k = 1; k < places.size(); ++k) {
            std::this_thread::sleep_until(start + report_interval * k);
            XTestFakeMotionEvent(s, -1, places[k].x(), places[k].y(), 0);
            XFlush(s);
            const Clock::time_point now = Clock::now();
            for (const pointer::ChipAt at :
                 pointer::chips_crossed(places[k - 1].x() - view.x(), places[k - 1].y() - view.y(),
                                        places[k].x() - view.x(), places[k].y() - view.y(), chip))
                enter(at, now);
        }
        XTestFakeButtonEvent(s, 1, False, 0);
        XSync(s, False);
        done = true;
    });

    std::array<std::optional<Clock::time_point>, chips * chips> shown{};
    CentreScan scan;
    Clock::time_point finished{};
    for (;;) {
        scan.read(reader.display, view);
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (!shown[i] && scan.colour[i] != white)
                shown[i] = scan.row_read[i / chips];
        if (done && finished == Clock::time_point{})
            finished = Clock::now();
        if (finished != Clock::time_point{} && ms_between(finished, Clock::now()) > 300)
            break;
    }
    send.join();

    StrokeResult result;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i])
            continue;
        ++result.painted;
        if (entered[i])
            result.lags.push_back(std::max(0.0, ms_between(*entered[i], *shown[i])));
    }
    return result;
}

struct Figures {
    std::vector<double> presses;
    std::vector<std::pair<double, StrokeResult>> strokes;
};

bool measure(XServer& x, Target& target, std::mt19937& random, Figures& figures)
{
    Connection input(x.display_name());
    if (input.display == nullptr || !target.start())
        return false;
    figures.presses = press_latencies(input.display, target.view(), random);
    for (const double speed : {500.0, 1000.0, 2000.0, 4000.0}) {
        if (!target.start())
            return false;
        figures.strokes.emplace_back(speed, serpentine(x.display_name(), target.view(), speed));
    }
    target.stop();
    XTestFakeMotionEvent(input.display, -1, 0, 0, 0);
    XSync(input.display, False);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BARE_WINDOW_PROGRAM\n", argv[0]);
        return 2;
    }
    XServer x;
    if (!x.ok()) {
        std::fprintf(stderr, "input latency: %s\n", x.error().toLocal8Bit().constData());
        return 1;
    }
    std::mt19937 random(23);
    Program program(x);
    BareWindow bare(x, QString::fromLocal8Bit(argv[1]));
    Figures ours;
    Figures peer;
    if (!measure(x, program, random, ours) || !measure(x, bare, random, peer)) {
        std::fprintf(stderr, "input latency: a window did not come up\n");
        return 1;
    }
    // Presses in a window as large as the screen, its views grown, against
    // the default window: alternating rounds, the default one first.
    std::vector<double> default_presses;
    std::vector<double> large_presses;
    {
        Program large(x, XServer::Options{}.screen);
        Connection input(x.display_name());
        for (int round = 0; round < 2; ++round) {
            for (Target* target : {static_cast<Target*>(&program), static_cast<Target*>(&large)}) {
                if (input.display == nullptr || !target->start()) {
                    std::fprintf(stderr, "input latency: a window did not come up\n");
                    return 1;
                }
                std::vector<double> got = press_latencies(input.display, target->view(), random);
                std::vector<double>& into = target == &program ? default_presses : large_presses;
                into.insert(into.end(), got.begin(), got.end());
                target->stop();
            }
        }
    }

    std::printf("Input to screen (private Xvfb, XTEST input, the screen read with XGetImage; reports every 2 ms)\n");
    std::printf("  %-44s %22s %22s\n", "", "quillox", "bare Qt window");
    const auto pair = [](double a, double b) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f / %.2f ms", a, b);
        return std::string(text);
    };
    std::printf("  %-44s %22s %22s\n",
                ("press to screen, median / p90 (" + std::to_string(ours.presses.size()) + " presses)").c_str(),
                pair(percentile(ours.presses, 0.5), percentile(ours.presses, 0.9)).c_str(),
                pair(percentile(peer.presses, 0.5), percentile(peer.presses, 0.9)).c_str());
    for (std::size_t i = 0; i < ours.strokes.size(); ++i) {
        const auto& [speed, mine] = ours.strokes[i];
        const StrokeResult& theirs = peer.strokes[i].second;
        char label[64];
        std::snprintf(label, sizeof label, "serpentine %4.0f px/s: chips painted of 121", speed);
        std::printf("  %-44s %22d %22d\n", label, mine.painted, theirs.painted);
        std::printf("  %-44s %22s %22s\n", "  entry to screen, median / p95",
                    pair(percentile(mine.lags, 0.5), percentile(mine.lags, 0.95)).c_str(),
                    pair(percentile(theirs.lags, 0.5), percentile(theirs.lags, 0.95)).c_str());
    }
    std::printf("  %-44s %22s %22s\n", "press to screen, default / screen-sized window",
                pair(percentile(default_presses, 0.5), percentile(large_presses, 0.5)).c_str(), "(medians)");
    std::printf("figure press_median_ms %.3f\n", percentile(ours.presses, 0.5));
    std::printf("figure press_default_window_median_ms %.3f\n", percentile(default_presses, 0.5));
    std::printf("figure press_large_window_median_ms %.3f\n", percentile(large_presses, 0.5));
    std::printf("figure press_large_vs_default %.3f\n",
                percentile(large_presses, 0.5) / percentile(default_presses, 0.5));
    std::printf("figure press_p90_ms %.3f\n", percentile(ours.presses, 0.9));
    std::printf("figure bare_press_median_ms %.3f\n", percentile(peer.presses, 0.5));
    for (std::size_t i = 0; i < ours.strokes.size(); ++i) {
        const auto& [speed, mine] = ours.strokes[i];
        std::printf("figure stroke_%.0f_painted %d\n", speed, mine.painted);
        std::printf("figure stroke_%.0f_lag_median_ms %.3f\n", speed, percentile(mine.lags, 0.5));
        std::printf("figure stroke_%.0f_lag_p95_ms %.3f\n", speed, percentile(mine.lags, 0.95));
    }
    return 0;
}
