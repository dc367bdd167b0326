#pragma once
// Drives the real program in a real X server: a private Xvfb (and, when asked,
// a window manager), the program started in a working directory of the test's
// own, input through xdotool, screenshots read back from the root window.
// Every wait polls for what it waits for, up to a time bound.
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace testing {
class AssertionResult;
}

namespace e2e {

// Polls pred every interval_ms until it holds or timeout_ms have passed.
bool wait_until(const std::function<bool()>& pred, int timeout_ms, int interval_ms = 20);
void sleep_ms(int ms);
// Asks the process to end, and kills it if it has not within 3 s.
void stop_process(QProcess& process);

// ---- Sheets whose chips tell where they came from --------------------------

inline constexpr int chip = 32;

// Held presses: the program samples the pointer and the keys every 30 ms.
inline constexpr int hold_ms = 150;

// A different colour for each chip of a sheet up to 32 x 32 chips, 0xRRGGBB:
// never white, black or the window's grey, and neighbours differ in every
// channel. chip_at_colour is its inverse.
std::uint32_t chip_colour(int col, int row);
std::optional<QPoint> chip_at_colour(std::uint32_t rgb);

// A width x height sheet of chip_colour chips; pixel may override any pixel.
std::vector<std::uint8_t> chip_sheet_bmp(int width, int height,
                                         const std::function<std::optional<std::uint32_t>(int x, int y)>& pixel = {});
// A width x height PNG of chip_colour chips whose alpha is alpha(x, y), as
// tilesets with transparent chips are exported. False if it was not written.
bool write_chip_sheet_png(const QString& path, int width, int height,
                          const std::function<std::uint32_t(int x, int y)>& alpha);
// Pixel (x, y) of a 24-bit bitmap file's bytes as 0xRRGGBB: a 54-byte header,
// then rows of width pixels from the bottom up, blue green red, each row
// padded to four bytes.
std::uint32_t bmp_pixel(const std::string& bmp, int width, int height, int x, int y);
// Little-endian numbers in a file's bytes, as bitmap headers hold them.
std::uint32_t le16(const std::string& bytes, std::size_t at);
std::uint32_t le32(const std::string& bytes, std::size_t at);
// The settings file's text for a material list and an edit file (empty for
// none): every name quoted, END after the list, on one CR LF line.
std::string settings_text(const QStringList& materials, const QString& edit_file = {});
// The folder most sessions start in: "m.bmp", a 512 x 512 chip sheet, as the
// one material, a white 512 x 512 edit sheet under edit_name, and the settings
// file naming both. Gives the edit file's path.
QString write_chip_folder(const QString& folder, const QString& edit_name = QStringLiteral("e.bmp"));
void write_file(const QString& path, const std::vector<std::uint8_t>& bytes);
void write_file(const QString& path, const std::string& bytes);
std::string read_file(const QString& path);

// ---- The X server ------------------------------------------------------------

class XServer {
public:
    struct Options {
        QSize screen{1280, 1024};
        bool window_manager = false;  // openbox without key or mouse bindings
    };
    explicit XServer(Options options);
    XServer() : XServer(Options{}) {}
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False (with a reason) when the server or the window manager did not start.
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString display_name() const { return display_name_; }
    // The environment for a process on this display, with private config and
    // cache folders.
    QProcessEnvironment environment() const;
    QString scratch_dir() const { return scratch_.path(); }

    // Runs a tool against this display and waits for it; true on exit code 0.
    bool run(const QString& program, const QStringList& args, QString* output = nullptr, int timeout_ms = 10000) const;
    bool xdotool(const QStringList& args) const;

    // Screen contents in root coordinates (the whole screen for an empty area).
    QImage grab(QRect area = {}) const;

    // Viewable top-level windows whose title is title, or names a file before
    // it as the main window's does ("*town.png – Quillox Ver1.01").
    std::vector<unsigned long> windows_titled(const QString& title) const;
    bool viewable(unsigned long window) const;
    // The window's title, as the window manager shows it.
    QString title(unsigned long window) const;
    // The window's inside, in root coordinates.
    std::optional<QRect> window_rect(unsigned long window) const;
    unsigned long focused_window() const;
    QPoint pointer() const;

    // Waits until a window of that title is viewable and painted: more than
    // one colour, the same in two grabs in a row. Returns its id.
    std::optional<unsigned long> wait_for_window(const QString& title, int timeout_ms = 10000) const;
    // Waits until the window is no longer viewable (unmapped or destroyed).
    bool wait_window_gone(unsigned long window, int timeout_ms = 10000) const;
    // Waits until the window has the input focus; asks for it if it does not
    // come by itself.
    bool focus(unsigned long window) const;

    // Input, through xdotool. A move to where the pointer already is is
    // skipped: xdotool stalls on it.
    bool move_pointer(QPoint root) const;
    // The left button, or another by its X number (3 is the right button).
    bool button(bool down, int number = 1) const;
    // The pointer and the left button through the XTEST extension, sent at
    // once without waiting for anything: for input faster than a tool
    // started per step can give.
    bool fake_motion(QPoint root) const;
    bool fake_button(bool down) const;
    bool key(const QString& name) const;
    bool key_down(const QString& name) const;
    bool key_up(const QString& name) const;
    bool type(const QString& text) const;
    // A key held for ms and let go, then hold_ms before what comes next.
    bool hold_key(const QString& name, int ms = hold_ms) const;
    // A shortcut as people press it: Ctrl down, the key held and let go,
    // then Ctrl up, hold_ms between each.
    bool ctrl_chord(const QString& name) const;

    // Asks the window to close as a window manager's close box does.
    void send_delete_window(unsigned long window) const;

private:
    bool start_window_manager();

    QTemporaryDir scratch_;
    QProcess xvfb_;
    QProcess window_manager_;
    QString display_name_;
    QString error_;
    _XDisplay* x_ = nullptr;
};

// ---- The program -------------------------------------------------------------

inline constexpr const char* main_title = "Quillox Ver1.01";

class Quillox {
public:
    // Starts the program in work_dir; extra holds NAME=value pairs, arguments
    // its command line.
    Quillox(XServer& x, const QString& work_dir, const QStringList& extra = {}, const QStringList& arguments = {});
    ~Quillox();
    Quillox(const Quillox&) = delete;
    Quillox& operator=(const Quillox&) = delete;

    // Waits until the main window is up and painted and records where its
    // client area is. scale is the device pixels per client pixel.
    bool wait_ready(int scale = 1, int timeout_ms = 20000);
    unsigned long window() const { return window_; }
    QPoint origin() const { return origin_; }

    // Client pixels to root pixels (the top-left device pixel of the pixel).
    QPoint root(int cx, int cy) const;
    // The client area as it is on screen, in device pixels.
    QImage grab() const;
    // One client pixel as 0xRRGGBB, from a grab() (its top-left device pixel).
    std::uint32_t pixel(const QImage& shot, int cx, int cy) const;

    bool move(int cx, int cy) const;
    bool click(int cx, int cy) const;  // left button down and up
    // Whether edit view chip view_chip shows colour at its centre in shot.
    bool edit_chip_shows(const QImage& shot, QPoint view_chip, std::uint32_t colour) const;

    // Grabs the client area until pred holds for it; the last grab in *last.
    bool wait_for_screen(const std::function<bool(const QImage&)>& pred, int timeout_ms = 10000,
                         QImage* last = nullptr) const;
    // Clicks the button at client point, waits for the file dialog titled
    // title, types path into its name box and presses Return. True once the
    // dialog has closed and the main window has the focus again.
    bool choose_file(QPoint button, const QString& title, const QString& path) const;
    // Drags with the left button over the material view from view chip from
    // to view chip to, a chip at a time, each step held until the selection
    // frame shows it. The chips must be solid along their edges. Chips are
    // of chip_pixels, as the program was started with.
    bool drag_material(QPoint from, QPoint to, int chip_pixels = chip) const;
    // Holds the left button over edit view chip until its centre shows colour.
    // The chip must show the same colour at its top-left corner and centre.
    bool paint_at(QPoint at, std::uint32_t colour, int chip_pixels = chip) const;

    // Clicks Exit and answers the question with Return (yes is its default).
    // Succeeds once the program has ended, its exit code in *code; else says
    // which step did not come.
    testing::AssertionResult exit_answering_yes(int* code);

    bool running() const;
    qint64 pid() const { return process_.processId(); }
    // The exit code once the program ended within the time, else nothing.
    std::optional<int> wait_exit(int timeout_ms = 10000);
    // stdout and stderr so far, for failure messages.
    QString log();

private:
    // Whether the program runs, and where each of its threads waits; or how it ended.
    QString process_state();

    XServer& x_;
    QProcess process_;
    QString output_;
    unsigned long window_ = 0;
    QPoint origin_;
    int scale_ = 1;
};

// Client points of the views and their chips.
inline constexpr QPoint edit_view_origin{8, 8};
inline constexpr QPoint material_view_origin{400, 8};
inline QPoint edit_chip_centre(QPoint at, int chip_pixels = chip)
{
    return edit_view_origin + at * chip_pixels + QPoint(chip_pixels / 2, chip_pixels / 2);
}
inline QPoint material_chip_centre(QPoint at, int chip_pixels = chip)
{
    return material_view_origin + at * chip_pixels + QPoint(chip_pixels / 2, chip_pixels / 2);
}
// The buttons, by the centre of each.
inline constexpr QPoint edit_save_button{155, 427};
inline constexpr QPoint edit_load_button{99, 427};
inline constexpr QPoint material_load_button{483, 427};
inline constexpr QPoint exit_button{743, 427};

// Pixel helpers.
inline std::uint32_t rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }
inline constexpr std::uint32_t white = 0xFFFFFF;
inline constexpr std::uint32_t black = 0x000000;
inline constexpr std::uint32_t silver = 0xC0C0C0;
inline std::uint32_t inverted(std::uint32_t c) { return c ^ 0xFFFFFFu; }
// top at straight alpha over the opaque colour under, per channel, rounded:
// what a translucent pixel shows over the checkerboard or the sheet.
std::uint32_t over_opaque(std::uint32_t top, std::uint32_t alpha, std::uint32_t under);
// Number of different colours in a region of an image.
int colour_count(const QImage& image, QRect area = {});

// The rightmost push button in the lower half of a message box: its centre,
// relative to the image (a grab of the box).
std::optional<QPoint> rightmost_button(const QImage& box);

}  // namespace e2e
