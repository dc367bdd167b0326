/*
 * Runs the program under test in a private X display, feeds it pointer and key input, and reads
 * back what the screen shows. An XServer starts Xvfb and, if asked, openbox, and keeps one Xlib
 * connection for looking, while most input goes out through xdotool processes. A Quillox starts
 * the program in that server's environment; its wait_ready must succeed first, because it records
 * the scale, window and origin that the later coordinate conversions use. Since the program
 * answers in its own time, results are polled through wait_until rather than read once. The free
 * functions write the fixture files and decode colours, and the sheets they make encode a chip's
 * position in its colour, so a screen pixel tells which chip is there.
 */
#include "harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <unordered_set>

#include "e2e_paths.h"
#include "platform/image/bmp_encoder.h"

namespace e2e {

namespace {

// Windows come and go while we look at them; a request on a vanished one is
// answered by an error that must not end the test.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Reads the UTF-8 _NET_WM_NAME first and falls back to the older WM_NAME through XFetchName. A
// window with neither, or one that has just vanished, gives an empty string.
QString window_title(Display* x, Window window)
{
    const Atom net_wm_name = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length 1024 counts 32-bit units, so up to 4096 bytes of title are read. Success alone is
    // not enough: Xlib also reports it for a property that is absent or of another type, hence the
    // checks on data and type.
    if (XGetWindowProperty(x, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && type == utf8) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
    }
    // Freed apart from the test above, so that a buffer returned with an unexpected type is
    // released too.
    if (data != nullptr)
        XFree(data);
    if (title.isEmpty()) {
        char* name = nullptr;
        if (XFetchName(x, window, &name) && name != nullptr) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}

// Walks the window tree depth first, adding a match before its descendants. The recursion is
// needed because a window manager puts the program's window inside a frame, so it is no longer a
// direct child of the root. Unviewable windows are skipped with their whole subtree, which loses
// nothing: a window below an unmapped one cannot be viewable either.
void collect_titled(Display* x, Window window, const QString& title, std::vector<unsigned long>& found)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable) {
            const QString shown = window_title(x, children[i]);
            // Accepts the bare title or one that ends in an en dash and the title, so with the
            // title "App" both "App" and "town.bmp – App" match, but "MyApp" does not.
            if (shown == title || shown.endsWith(QStringLiteral(" \u2013 ") + title))
                found.push_back(children[i]);
            collect_titled(x, children[i], title, found);
        }
    }
    if (children != nullptr)
        XFree(children);
}

// An openbox configuration with no key and no mouse bindings: clicks on a
// frame do nothing, and new windows get the focus.
const char* openbox_config = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";

}  // namespace

// Tests the predicate before the clock, so it runs at least once even with a timeout of 0. The
// wait can overrun by one interval and the predicate's own time: with a timeout of 100 and an
// interval of 30, a quick predicate is tried at about 0, 30, 60, 90 and 120 ms before giving up.
bool wait_until(const std::function<bool()>& pred, int timeout_ms, int interval_ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (pred())
            return true;
        if (timer.elapsed() >= timeout_ms)
            return false;
        QThread::msleep(static_cast<unsigned long>(interval_ms));
    }
}

void sleep_ms(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

// Red carries the column, green the row, and blue alternates like a chessboard so that neighbours
// differ strongly. Chip (4, 4) gives 36, 36, 200, which is 0x2424C8. Columns and rows must stay
// within 0 to 31: 8 * 31 + 4 is 252, and the next step would spill out of its 8 bits.
std::uint32_t chip_colour(int col, int row)
{
    const std::uint32_t r = static_cast<std::uint32_t>(8 * col + 4);
    const std::uint32_t g = static_cast<std::uint32_t>(8 * row + 4);
    const std::uint32_t b = (col + row) % 2 != 0 ? 72 : 200;
    return (r << 16) | (g << 8) | b;
}

// The inverse of chip_colour, giving nothing for a colour that no chip has.
std::optional<QPoint> chip_at_colour(std::uint32_t rgb)
{
    const int r = static_cast<int>((rgb >> 16) & 0xFF);
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    if (r % 8 != 4 || g % 8 != 4)
        return std::nullopt;
    const int col = r / 8, row = g / 8;
    // Rebuilding the colour checks blue as well as any bits above the 24. For 0x2C24C8, red 44
    // gives column 5 and green 36 gives row 4; 5 + 4 is odd, so blue would have to be 72, and the
    // colour is refused.
    if (chip_colour(col, row) != rgb)
        return std::nullopt;
    return QPoint(col, row);
}

// Fills the sheet with chip colours, then lets the callback replace single pixels; where it
// returns nullopt the chip colour stays. An empty callback is allowed and leaves the plain sheet.
// Rows are handed to the encoder top first.
std::vector<std::uint8_t> chip_sheet_bmp(int width, int height,
                                         const std::function<std::optional<std::uint32_t>(int, int)>& pixel)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = chip_colour(x / chip, y / chip);
            if (pixel) {
                if (const auto other = pixel(x, y))
                    c = *other;
            }
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                0xFF000000u | c;
        }
    }
    return platform::bmp::encode_24bit(width, height, pixels.data());
}

// Asks politely first and kills after 3 seconds. The second wait lets the killed process be
// collected before its QProcess is destroyed. A process that is not running is left alone, so this
// may be called for one that was not started.
void stop_process(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// The alpha callback must return 0 to 255, since higher bits are shifted out. Format_ARGB32 is not
// premultiplied, so the image keeps the chip colour even in pixels of alpha 0.
bool write_chip_sheet_png(const QString& path, int width, int height,
                          const std::function<std::uint32_t(int x, int y)>& alpha)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, alpha(x, y) << 24 | chip_colour(x / chip, y / chip));
    return image.save(path, "PNG");
}

// Expects an uncompressed 24-bit BMP stored bottom row first with its pixels starting at byte 54.
// The caller must pass the true size and a point inside it, as nothing is checked here.
std::uint32_t bmp_pixel(const std::string& bmp, int width, int height, int x, int y)
{
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16. Row y =
    // 0 is the last one in the data, and the three bytes of a pixel are in the order blue, green,
    // red.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t at = 54 + row_bytes * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 1])) << 8) |
           static_cast<std::uint8_t>(bmp[at]);
}

// Needs two bytes from the given position on. The cast to uint8_t keeps a char of 0x80 or more
// from being sign-extended into the upper bits.
std::uint32_t le16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint8_t>(bytes[at]) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8);
}

// Starts from the highest byte and shifts it up, so the bytes 78 56 34 12 give 0x12345678. Four
// bytes must be there from the given position on.
std::uint32_t le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Gives one line such as "a.bmp",END,"b.bmp" with a CR LF end; with no materials it begins at END.
// Paths are written as UTF-8 without escaping, so they must not contain a quotation mark.
std::string settings_text(const QStringList& materials, const QString& edit_file)
{
    std::string text;
    for (const QString& material : materials)
        text += "\"" + material.toStdString() + "\",";
    return text + "END,\"" + edit_file.toStdString() + "\"\r\n";
}

// Prepares a folder with a coloured material sheet, a white edit sheet and the settings that name
// both. The edit name must differ from m.bmp, or the white sheet would overwrite the material.
QString write_chip_folder(const QString& folder, const QString& edit_name)
{
    const QDir dir(folder);
    const QString material = dir.filePath(QStringLiteral("m.bmp"));
    const QString edit = dir.filePath(edit_name);
    write_file(material, chip_sheet_bmp(512, 512));
    write_file(edit, chip_sheet_bmp(512, 512, [](int, int) { return white; }));
    write_file(dir.filePath(QStringLiteral("QLX.INI")), settings_text({material}, edit));
    return edit;
}

// Replaces an existing file. A file that cannot be opened is passed over silently, so such a
// failure shows up later, in whatever reads the file.
void write_file(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void write_file(const QString& path, const std::string& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A file that cannot be opened and an empty one both give an empty string; a caller that must tell
// them apart has to check for the file itself.
std::string read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Blends each 8-bit channel over an opaque ground; alpha must be 0 to 255, as 255 - alpha is
// unsigned. Adding 127 rounds to the nearest value: 200 over 100 at alpha 66 is 32100 / 255, or
// 125.88, and gives 126 where plain division would give 125.
std::uint32_t over_opaque(std::uint32_t top, std::uint32_t alpha, std::uint32_t under)
{
    std::uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        const std::uint32_t t = (top >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        out |= ((t * alpha + u * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

// Counts distinct colours without regard to alpha. The empty area is turned into the whole image
// before the clipping, so an area lying wholly outside the image gives 0 rather than the count of
// the whole.
int colour_count(const QImage& image, QRect area)
{
    if (area.isEmpty())
        area = image.rect();
    area &= image.rect();
    std::unordered_set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFFu);
    return static_cast<int>(colours.size());
}

// Finds a place to click on the button furthest right in the lower half of a dialog's picture, in
// that picture's coordinates. Whatever differs from the background colour, sampled near the bottom
// left corner, is taken for the button.
std::optional<QPoint> rightmost_button(const QImage& box)
{
    if (box.width() < 40 || box.height() < 20)
        return std::nullopt;
    const QRgb background = box.pixel(1, box.height() - 2);
    const int top_of_search = box.height() / 2;
    int right = -1;
    // Columns are searched from the right. The inner break leaves one column only; the condition
    // right < 0 is what ends the outer loop.
    for (int x = box.width() - 1; x >= 0 && right < 0; --x)
        for (int y = top_of_search; y < box.height(); ++y)
            if (box.pixel(x, y) != background) {
                right = x;
                break;
            }
    // Also catches the -1 of a search that found nothing, and keeps the x of the result, 20 pixels
    // further left, inside the picture.
    if (right < 30)
        return std::nullopt;
    int top = -1, bottom = -1;
    // The height is measured three pixels inside the right edge, from the first to the last
    // differing row. With the edge at x = 200 and rows 110 to 132, the result is (180, 121).
    for (int y = top_of_search; y < box.height(); ++y)
        if (box.pixel(right - 3, y) != background) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    if (top < 0)
        return std::nullopt;
    return QPoint(right - 20, (top + bottom) / 2);
}

// ---- XServer -----------------------------------------------------------------

XServer::XServer(Options options)
{
    // Xlib's error handler belongs to the whole process, and the default one would exit. With this
    // one, failed requests are noticed through return values alone. The steps below depend on one
    // another, so a failing one leaves its reason in error_ and returns.
    XSetErrorHandler(ignore_x_errors);
    if (!scratch_.isValid()) {
        error_ = "no temporary directory";
        return;
    }
    xvfb_.setProgram(QStringLiteral(QUILLOX_XVFB));
    // The display number goes to descriptor 1, which is why standard output is read below while
    // messages go to the log file. A depth of 24 bits lets grab take pixel values as RGB, and
    // -noreset keeps the server from resetting when its last client leaves.
    xvfb_.setArguments({"-displayfd", "1", "-screen", "0",
                        QString("%1x%2x24").arg(options.screen.width()).arg(options.screen.height()), "-dpi", "96",
                        "-nolisten", "tcp", "-noreset"});
    xvfb_.setStandardErrorFile(scratch_.filePath("xvfb.log"));
    xvfb_.start();
    if (!xvfb_.waitForStarted(5000)) {
        error_ = "Xvfb did not start";
        return;
    }
    // -displayfd writes the number of the display it found free, then a newline.
    QByteArray number;
    const bool got_number = wait_until(
        [&] {
            // This call does the waiting and also moves the QProcess along without an event loop,
            // so the interval outside can be 1 ms. The number may arrive in pieces and is gathered
            // until its newline; a server that dies ends the wait at once, and the check below
            // tells the two apart.
            xvfb_.waitForReadyRead(50);
            number += xvfb_.readAllStandardOutput();
            return number.contains('\n') || xvfb_.state() == QProcess::NotRunning;
        },
        15000, 1);
    if (!got_number || !number.contains('\n')) {
        error_ = "Xvfb gave no display: " + QString::fromStdString(read_file(scratch_.filePath("xvfb.log")));
        return;
    }
    display_name_ = ":" + QString::fromLatin1(number.trimmed());
    const QByteArray name = display_name_.toLatin1();
    // Repeats the connection attempt for up to 5 seconds. The assignment inside the predicate
    // leaves x_ null if none succeeded.
    wait_until([&] { return (x_ = XOpenDisplay(name.constData())) != nullptr; }, 5000);
    if (x_ == nullptr) {
        error_ = "cannot connect to " + display_name_;
        return;
    }
    if (options.window_manager && !start_window_manager())
        return;
}

// Needs the open connection and the display name, since it passes the environment on and then
// watches the root window.
bool XServer::start_window_manager()
{
    const QString config = scratch_.filePath("rc.xml");
    write_file(config, std::string(openbox_config));
    window_manager_.setProgram(QStringLiteral(QUILLOX_OPENBOX));
    window_manager_.setArguments({"--config-file", config, "--sm-disable"});
    window_manager_.setProcessEnvironment(environment());
    window_manager_.setStandardOutputFile(scratch_.filePath("openbox.log"));
    // Appended, so that standard error shares the log with standard output instead of truncating
    // it.
    window_manager_.setStandardErrorFile(scratch_.filePath("openbox.log"), QIODevice::Append);
    window_manager_.start();
    if (!window_manager_.waitForStarted(5000)) {
        error_ = "openbox did not start";
        return false;
    }
    // The manager is ready once it has announced itself on the root window.
    const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    const bool announced = wait_until(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // XGetWindowProperty succeeds even where the property does not exist; the count of 1
            // is what shows that the manager has set it.
            const bool found = XGetWindowProperty(x_, DefaultRootWindow(x_), check, 0, 1, False, XA_WINDOW, &type,
                                                  &format, &count, &after, &data) == Success &&
                               count == 1;
            if (data != nullptr)
                XFree(data);
            return found;
        },
        10000);
    if (!announced)
        error_ = "openbox did not come up: " + QString::fromStdString(read_file(scratch_.filePath("openbox.log")));
    return announced;
}

// The order matters: the window manager goes while its display still exists, and our connection is
// closed before the server dies, because Xlib treats a connection lost in use as fatal.
XServer::~XServer()
{
    stop_process(window_manager_);
    if (x_ != nullptr)
        XCloseDisplay(x_);
    stop_process(xvfb_);
}

// Starts from the machine's environment, removes what would tie a program to the user's desktop,
// and points display and folders at this server. It needs display_name_, so it is of use only once
// the server has given its number.
QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_QPA_PLATFORMTHEME",
                             "QT_STYLE_OVERRIDE", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XAUTHORITY",
                             "SESSION_MANAGER", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION"})
        env.remove(name);
    env.insert("DISPLAY", display_name_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    // The program's texts as written (Japanese), whatever the machine's
    // language; a test that wants another sets these itself.
    env.remove("LANGUAGE");
    env.remove("LC_MESSAGES");
    // LC_ALL outranks the other LC_ variables and LANG, so inherited ones have no effect.
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("LANG", "C.UTF-8");
    for (const char* folder : {"config", "cache", "data", "state", "runtime"})
        QDir(scratch_.path()).mkpath(folder);
    // The runtime folder has to be accessible to its owner alone, as the XDG base directory rules
    // demand.
    QFile::setPermissions(scratch_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_CONFIG_HOME", scratch_.filePath("config"));
    env.insert("XDG_CACHE_HOME", scratch_.filePath("cache"));
    env.insert("XDG_DATA_HOME", scratch_.filePath("data"));
    env.insert("XDG_STATE_HOME", scratch_.filePath("state"));
    env.insert("XDG_RUNTIME_DIR", scratch_.filePath("runtime"));
    return env;
}

// Blocks until the program ends. True means a normal exit with status 0. The output is also filled
// in after a failing status, but stays untouched if the program did not start or was killed at the
// timeout.
bool XServer::run(const QString& program, const QStringList& args, QString* output, int timeout_ms) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return false;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished(3000);
        return false;
    }
    if (output != nullptr)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool XServer::xdotool(const QStringList& args) const { return run(QStringLiteral(QUILLOX_XDOTOOL), args); }

// Takes what is visible on the screen, overlapping windows included and the pointer's image left
// out. An empty area means the whole screen, while one wholly off the screen gives a null image.
QImage XServer::grab(QRect area) const
{
    const int screen_width = DisplayWidth(x_, DefaultScreen(x_));
    const int screen_height = DisplayHeight(x_, DefaultScreen(x_));
    const QRect screen(0, 0, screen_width, screen_height);
    // XGetImage refuses an area that leaves the screen, hence the clipping. A clipped picture
    // starts at the screen's edge: an area at x = -10 and 100 wide gives 90 columns, the first of
    // them screen column 0.
    area = area.isEmpty() ? screen : (area & screen);
    if (area.isEmpty())
        return {};
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), area.x(), area.y(), static_cast<unsigned>(area.width()),
                              static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    QImage result(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            line[x] = 0xFF000000u | static_cast<QRgb>(XGetPixel(image, x, y) & 0xFFFFFFu);
    }
    XDestroyImage(image);
    return result;
}

std::vector<unsigned long> XServer::windows_titled(const QString& title) const
{
    std::vector<unsigned long> found;
    collect_titled(x_, DefaultRootWindow(x_), title, found);
    return found;
}

QString XServer::title(unsigned long window) const { return window_title(x_, window); }

bool XServer::viewable(unsigned long window) const
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(x_, window, &attributes) && attributes.map_state == IsViewable;
}

// Translating the window's own (0, 0) gives its place on the root without the manager's frame; the
// x and y among the attributes would be relative to the parent, which may be that frame.
std::optional<QRect> XServer::window_rect(unsigned long window) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x_, window, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(x_, window, DefaultRootWindow(x_), 0, 0, &x, &y, &child))
        return std::nullopt;
    return QRect(x, y, attributes.width, attributes.height);
}

unsigned long XServer::focused_window() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    return focus;
}

QPoint XServer::pointer() const
{
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(x_, DefaultRootWindow(x_), &root, &child, &root_x, &root_y, &x, &y, &mask);
    return QPoint(root_x, root_y);
}

// Waits until the first window of this title has finished painting, not merely until it is mapped.
std::optional<unsigned long> XServer::wait_for_window(const QString& title, int timeout_ms) const
{
    unsigned long found = 0;
    QImage last;
    const bool painted = wait_until(
        [&] {
            const auto windows = windows_titled(title);
            if (windows.empty())
                return false;
            const auto rect = window_rect(windows.front());
            if (!rect)
                return false;
            const QImage shot = grab(*rect);
            // Settled means more than one colour, the same picture as at the last look 50 ms
            // before, and the same window. The first look therefore cannot pass, and a window that
            // keeps changing runs into the timeout.
            const bool settled = colour_count(shot) > 1 && shot == last && windows.front() == found;
            found = windows.front();
            last = shot;
            return settled;
        },
        timeout_ms, 50);
    if (!painted)
        return std::nullopt;
    // From here on its unmapping is recorded, so that a quick unmap and map
    // again cannot slip between two looks.
    XSelectInput(x_, found, StructureNotifyMask);
    // The round trip makes the selection effective and brings in events already sent. Draining
    // them keeps an old unmapping from being taken by wait_window_gone for a new one.
    XSync(x_, False);
    XEvent event;
    while (XCheckWindowEvent(x_, found, StructureNotifyMask, &event)) {}
    return found;
}

// The events come before the look, since a window unmapped and quickly mapped again would be
// viewable. They arrive only for a window selected in wait_for_window; for others the look alone
// decides. The event found is used up.
bool XServer::wait_window_gone(unsigned long window, int timeout_ms) const
{
    return wait_until(
        [&] {
            XEvent event;
            if (XCheckTypedWindowEvent(x_, window, UnmapNotify, &event) ||
                XCheckTypedWindowEvent(x_, window, DestroyNotify, &event))
                return true;
            return !viewable(window);
        },
        timeout_ms, 10);
}

// Gives the window 1.5 seconds to get the focus by itself before asking for it. The result of
// xdotool is ignored, because the second wait checks the focus directly.
bool XServer::focus(unsigned long window) const
{
    if (wait_until([&] { return focused_window() == window; }, 1500))
        return true;
    xdotool({"windowfocus", "--sync", QString::number(window)});
    return wait_until([&] { return focused_window() == window; }, 3000);
}

// With the pointer already there nothing is sent, so the program gets no motion event either.
bool XServer::move_pointer(QPoint root) const
{
    if (pointer() == root)
        return true;
    return xdotool({"mousemove", "--sync", QString::number(root.x()), QString::number(root.y())});
}

// Press and release are separate calls, and a press lasts in the server until its release is sent;
// callers have to pair them on their failure paths too.
bool XServer::button(bool down, int number) const
{
    return xdotool({down ? "mousedown" : "mouseup", QString::number(number)});
}

// Sends through our own connection instead of starting a process, which suits quick series of
// events. The flush pushes the request out, as nothing is awaited here: true means sent, not that
// the pointer has arrived.
bool XServer::fake_motion(QPoint root) const
{
    const bool sent = XTestFakeMotionEvent(x_, -1, root.x(), root.y(), 0) != 0;
    XFlush(x_);
    return sent;
}

bool XServer::fake_button(bool down) const
{
    const bool sent = XTestFakeButtonEvent(x_, 1, down ? True : False, 0) != 0;
    XFlush(x_);
    return sent;
}

bool XServer::key(const QString& name) const { return xdotool({"key", name}); }
bool XServer::key_down(const QString& name) const { return xdotool({"keydown", name}); }
bool XServer::key_up(const QString& name) const { return xdotool({"keyup", name}); }
bool XServer::type(const QString& text) const { return xdotool({"type", "--delay", "15", "--", text}); }

// The release is sent even if the press failed, so that no key stays down. The pause after it
// keeps a following key apart from this one.
bool XServer::hold_key(const QString& name, int ms) const
{
    const bool down = key_down(name);
    sleep_ms(ms);
    const bool up = key_up(name);
    sleep_ms(hold_ms);
    return down && up;
}

bool XServer::ctrl_chord(const QString& name) const
{
    const bool control_down = key_down("Control_L");
    sleep_ms(hold_ms);
    const bool held = hold_key(name);
    // The release stands first because && stops at the first false: placed last, it would be
    // skipped after a failed press and Control would stay down for later keys.
    return key_up("Control_L") && control_down && held;
}

// Sends the window the message a window manager sends when its close button is used. It does not
// wait for an answer, and the program is free to ask or to refuse.
void XServer::send_delete_window(unsigned long window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, window, False, NoEventMask, &event);
    XFlush(x_);
}

// ---- Quillox -----------------------------------------------------------------

Quillox::Quillox(XServer& x, const QString& work_dir, const QStringList& extra, const QStringList& arguments) : x_(x)
{
    QProcessEnvironment env = x.environment();
    for (const QString& pair : extra) {
        // Splits at the first equals sign, so "A=b=c" sets A to "b=c". The pairs come after the
        // server's environment and can override it, for instance the language.
        const auto split = pair.indexOf('=');
        env.insert(pair.left(split), pair.mid(split + 1));
    }
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(work_dir);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(QUILLOX_EXECUTABLE), arguments);
    // The result is not looked at here: a program that did not start leaves wait_ready without a
    // window, and process_state then names the cause.
    process_.waitForStarted(5000);
}

// Kills rather than terminates, so that the program runs no exit steps of its own, such as its
// question, when a test ends early.
Quillox::~Quillox()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

// Waits for the painted main window and fixes what root, pixel and grab rely on. The scale is
// stored first. On failure it saves a picture of the screen and adds a description to output_, so
// that log() can explain it.
bool Quillox::wait_ready(int scale, int timeout_ms)
{
    scale_ = scale;
    const auto window = x_.wait_for_window(main_title, timeout_ms);
    if (!window) {
        // What the screen showed instead, for the failure message.
        QString seen;
        for (const unsigned long id : x_.windows_titled(main_title)) {
            const auto rect = x_.window_rect(id);
            seen += QString(" window %1").arg(id);
            if (rect)
                seen += QString(" at %1,%2 size %3x%4, %5 colours")
                            .arg(rect->x())
                            .arg(rect->y())
                            .arg(rect->width())
                            .arg(rect->height())
                            .arg(colour_count(x_.grab(*rect)));
        }
        // Kept after the test, which removes its own folders.
        const QString picture = QDir::tempPath() + "/quillox-e2e-not-ready-" + QString::number(pid()) + ".png";
        x_.grab().save(picture);
        output_ += QString("\n[harness] no settled main window after %1 ms:%2; screen in %3; %4\n")
                       .arg(timeout_ms)
                       .arg(seen.isEmpty() ? " none viewable" : seen)
                       .arg(picture)
                       .arg(process_state());
        return false;
    }
    window_ = *window;
    const auto rect = x_.window_rect(window_);
    if (!rect)
        return false;
    // Taken once, so the window must stay in place afterwards: both the clicks and the grabs are
    // reckoned from this origin.
    origin_ = rect->topLeft();
    // The window must hold the full layout at this scale; at scale 2 that is 1584 x 896 pixels.
    return rect->width() >= 792 * scale && rect->height() >= 448 * scale;
}

// With the origin at (100, 50) and a scale of 2, client point (8, 8) becomes root point (116, 66).
QPoint Quillox::root(int cx, int cy) const { return origin_ + QPoint(cx * scale_, cy * scale_); }

QImage Quillox::grab() const
{
    const auto rect = x_.window_rect(window_);
    return rect ? x_.grab(QRect(origin_, rect->size())) : QImage();
}

// Takes client coordinates and looks at the top left device pixel of that point. The value for a
// point outside, or for a null picture, has its top byte set and so equals no 24-bit colour a test
// expects.
std::uint32_t Quillox::pixel(const QImage& shot, int cx, int cy) const
{
    const QPoint p(cx * scale_, cy * scale_);
    if (!shot.rect().contains(p))
        return 0xFF000000u;  // no colour of the screen
    return rgb(shot, p.x(), p.y());
}

bool Quillox::move(int cx, int cy) const { return x_.move_pointer(root(cx, cy)); }

// Press and release follow without a pause, unlike in paint_at and drag_material, which hold the
// button for a while.
bool Quillox::click(int cx, int cy) const { return move(cx, cy) && x_.button(true) && x_.button(false); }

// Looks at the centre pixel alone, clear of the hover frame along the chip's edge.
bool Quillox::edit_chip_shows(const QImage& shot, QPoint view_chip, std::uint32_t colour) const
{
    const QPoint c = edit_chip_centre(view_chip);
    return pixel(shot, c.x(), c.y()) == colour;
}

// The code is written only on success and must not be null. A crash after the answer also counts
// as an exit, with the -1 of wait_exit as its code, so callers have to compare the code.
testing::AssertionResult Quillox::exit_answering_yes(int* code)
{
    if (!click(exit_button.x(), exit_button.y()))
        return testing::AssertionFailure() << "Exit not clicked";
    const auto question = x_.wait_for_window("確認");
    if (!question)
        return testing::AssertionFailure() << "no exit question";
    if (!x_.focus(*question) || !x_.key("Return"))
        return testing::AssertionFailure() << "the exit question not answered";
    const auto exit_code = wait_exit();
    if (!exit_code)
        return testing::AssertionFailure() << "still running after yes";
    *code = *exit_code;
    return testing::AssertionSuccess();
}

// A null grab counts as not yet and is not passed to the predicate. The last picture is handed out
// after a timeout too, so that a failing test can save what was there.
bool Quillox::wait_for_screen(const std::function<bool(const QImage&)>& pred, int timeout_ms, QImage* last) const
{
    QImage shot;
    const bool seen = wait_until(
        [&] {
            shot = grab();
            return !shot.isNull() && pred(shot);
        },
        timeout_ms);
    if (last != nullptr)
        *last = shot;
    return seen;
}

// Clicks the button, types the path into the dialog and gives the focus back to the main window.
// The dialog's closing is awaited, but not the file: a test that saves has to wait for the file
// itself.
bool Quillox::choose_file(QPoint button, const QString& title, const QString& path) const
{
    if (!click(button.x(), button.y()))
        return false;
    const auto dialog = x_.wait_for_window(title);
    if (!dialog || !x_.focus(*dialog))
        return false;
    // Whatever the name box proposes is replaced by the typed path.
    if (!x_.key("ctrl+a") || !x_.type(path) || !x_.key("Return"))
        return false;
    return x_.wait_window_gone(*dialog) && x_.focus(window_);
}

// Drags chip by chip rather than in one jump, waiting after every step until the selection frame
// has followed. Both points may lie in any direction from each other.
bool Quillox::drag_material(QPoint from, QPoint to, int chip_pixels) const
{
    // The outer corners of the frame around chips a..b show the inverse of
    // the chips under them.
    const int half = chip_pixels / 2;
    const auto frame_shown = [this, chip_pixels, half](QPoint a, QPoint b) {
        // Minimum and maximum make the frame independent of the drag's direction. For chips (0, 0)
        // and (1, 1) of 32 pixels the corners lie at (0, 0) and (63, 63) from the view's origin.
        const QPoint top_left =
            material_view_origin + QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())) * chip_pixels;
        const QPoint bottom_right = material_view_origin +
                                    QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())) * chip_pixels +
                                    QPoint(chip_pixels - 1, chip_pixels - 1);
        // Captures the corners by value, because the returned predicate outlives this call. It
        // compares a corner with the centre of the same chip, so the material's corner chips must
        // be of one colour.
        return [this, top_left, bottom_right, half](const QImage& shot) {
            return pixel(shot, top_left.x(), top_left.y()) ==
                       inverted(pixel(shot, top_left.x() + half, top_left.y() + half)) &&
                   pixel(shot, bottom_right.x(), bottom_right.y()) ==
                       inverted(pixel(shot, bottom_right.x() - half, bottom_right.y() - half));
        };
    };
    QPoint at = from;
    QPoint centre = material_chip_centre(at, chip_pixels);
    // A pass samples the pointer's place before its pause and the button
    // after it: the place must be sampled anew before the press.
    if (!move(centre.x(), centre.y()))
        return false;
    sleep_ms(hold_ms);
    if (!x_.button(true))
        return false;
    bool ok = true;
    for (;;) {
        sleep_ms(hold_ms);
        ok = wait_for_screen(frame_shown(from, at));
        if (!ok || at == to)
            break;
        // Each comparison pair gives -1, 0 or 1, so the pointer goes diagonally until one
        // coordinate is reached: from (0, 0) to (3, 1) it visits (1, 1), (2, 1) and (3, 1).
        at += QPoint((to.x() > at.x()) - (to.x() < at.x()), (to.y() > at.y()) - (to.y() < at.y()));
        centre = material_chip_centre(at, chip_pixels);
        if (!move(centre.x(), centre.y()))
            break;
    }
    // The release, too, must last long enough for a pass to see it, or the
    // next press would continue this drag.
    const bool released = x_.button(false);
    sleep_ms(hold_ms);
    return released && ok;
}

// Presses on a chip and holds the button until its centre has the expected colour. If the move or
// the hover frame fails, it returns before the press, so there is nothing to release.
bool Quillox::paint_at(QPoint at, std::uint32_t colour, int chip_pixels) const
{
    const QPoint centre = edit_chip_centre(at, chip_pixels);
    const QPoint corner = edit_view_origin + at * chip_pixels;
    // The hover frame there shows that the program has sampled the new place.
    if (!move(centre.x(), centre.y()) || !wait_for_screen([&](const QImage& shot) {
            // Works on a chip of one colour: the frame inverts the corner pixel and leaves the
            // centre as it was.
            return pixel(shot, corner.x(), corner.y()) == inverted(pixel(shot, centre.x(), centre.y()));
        }) ||
        !x_.button(true))
        return false;
    sleep_ms(hold_ms);
    // Kept in a variable instead of returned at once, so that the button is released after a
    // failed paint as well.
    const bool painted =
        wait_for_screen([&](const QImage& shot) { return pixel(shot, centre.x(), centre.y()) == colour; });
    const bool released = x_.button(false);
    sleep_ms(hold_ms);
    return released && painted;
}

bool Quillox::running() const { return process_.state() != QProcess::NotRunning; }

// Nothing means still running after the timeout, and -1 means a crash. The state is checked first
// because waitForFinished also returns false for a process that has already ended. The remaining
// output is kept for log().
std::optional<int> Quillox::wait_exit(int timeout_ms)
{
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeout_ms))
        return std::nullopt;
    output_ += QString::fromLocal8Bit(process_.readAll());
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString Quillox::process_state()
{
    if (process_.state() == QProcess::NotRunning) {
        if (process_.error() == QProcess::FailedToStart)
            return "the program did not start: " + process_.errorString();
        return process_.exitStatus() == QProcess::CrashExit
                   ? "the program crashed"
                   : QString("the program exited with status %1").arg(process_.exitCode());
    }
    // Where a program that never showed its window is waiting, thread by thread.
    QString where = QString("the program runs (pid %1)").arg(process_.processId());
    const QDir tasks(QString("/proc/%1/task").arg(process_.processId()));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + "/stat"));
        QFile wchan(tasks.filePath(task + "/wchan"));
        // A thread may end between the listing and this read; it is then left out.
        if (!stat.open(QIODevice::ReadOnly) || !wchan.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ...": the state is the field after the name.
        const QString fields = QString::fromLocal8Bit(stat.readAll());
        // The thread's name may itself contain brackets, so the last closing one is sought: "42 (a
        // (b)) S" gives the name "a (b)" and the state S.
        const auto name_end = fields.lastIndexOf(')');
        where += QString(", thread %1 %2 %3 in %4")
                     .arg(task, fields.mid(fields.indexOf('(') + 1, name_end - fields.indexOf('(') - 1),
                          fields.mid(name_end + 2, 1), QString::fromLocal8Bit(wchan.readAll()));
    }
    return where;
}

// readAll empties the process's buffer, so the text is gathered in output_ and later calls still
// return it from the start, with the harness's own notes in between.
QString Quillox::log()
{
    output_ += QString::fromLocal8Bit(process_.readAll());
    return output_;
}

}  // namespace e2e
