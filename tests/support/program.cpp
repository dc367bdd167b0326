/*
 * Runs the program under test without its own outer loop: a Program owns the state and the form,
 * start() prepares them, and the tests then call single passes or commands. The send functions
 * deliver an event before they return, while the post functions leave it in the queue for the
 * event loop. The remaining helpers write and read files, move window activation about, and run a
 * body in a child process with little memory.
 */
#include "support/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThreadPool>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/start_up.h"
#include "editor/main_loop.h"
#include "editor/sheet_commands.h"
#include "platform/image/bmp_encoder.h"

namespace test {

// The current directory belongs to the whole process, so objects whose lifetimes overlap must end
// in reverse order, or the wrong folder is restored.
ScopedWorkDir::ScopedWorkDir() : previous_(QDir::currentPath())
{
    if (!dir_.isValid() || !QDir::setCurrent(dir_.path()))
        throw std::runtime_error("cannot make a temporary working directory");
}

ScopedWorkDir::~ScopedWorkDir()
{
    QDir::setCurrent(previous_);
    // By bytes: the toolkit's own removal leaves names that are no valid text,
    // and with them the folder.
    std::error_code ignored;
    // The error_code overload reports a failed removal through its argument instead of throwing a
    // filesystem error out of the destructor.
    std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), ignored);
}

// Links are resolved, so the result matches what the system reports as the current directory even
// if the temporary folder is reached through a link.
std::string ScopedWorkDir::path() const { return QDir(dir_.path()).canonicalPath().toStdString(); }

std::string ScopedWorkDir::file(const std::string& name) const { return path() + "/" + name; }

Program::Program()
{
    // Set in the constructor so that both settings already hold while start() runs.
    form.set_pause_enabled(false);
    form.dialog_script().enabled = true;
}

void Program::start()
{
    app::start_up(state, form);
    editor::enter_main_loop(state);
}

int Program::pass()
{
    // The value returned is the flow of this pass, even when the loop has been entered again here.
    // EndProgram is only reported; the caller has to stop.
    const editor::Flow flow = editor::main_loop_pass(state);
    if (flow == editor::Flow::ReenterLoop)
        editor::enter_main_loop(state);
    return static_cast<int>(flow);
}

int Program::pass_with_pointer(int x, int y, bool left_down)
{
    // The button is let go where the pointer was, and only then does the pointer move. From a
    // press at (100, 100), a call with (380, 380, false) releases at (100, 100) and then moves
    // with no button down. Without this step send_pointer() would first drag to (380, 380).
    if (!left_down && form.left_button_down()) {
        const platform::PointerPosition here = form.pointer_position();
        send_pointer(form, here.x, here.y, false);
    }
    send_pointer(form, x, y, left_down);
    return pass();
}

int Program::dispatch(const char* code)
{
    state.pending_command = code;
    // The flow may be replaced by the one that finishing the sheet work returns, so the check for
    // re-entry comes last.
    editor::Flow flow = editor::dispatch_command(state);
    // Whole-sheet work ends here, as the saves do, put in place at once.
    if (flow == editor::Flow::Continue && state.sheet_work.busy())
        flow = editor::finish_sheet_work(state);
    editor::finish_saves(state);
    if (flow == editor::Flow::ReenterLoop)
        editor::enter_main_loop(state);
    return static_cast<int>(flow);
}

void Program::passes(int n)
{
    for (int i = 0; i < n; ++i)
        if (pass() == static_cast<int>(editor::Flow::EndProgram))
            return;
}

// Channels stay within 16 to 239 for non-negative chips. Neither 37 nor 53 shares a factor with
// 224, so red and green repeat only after 224 columns or rows. Chip (3, 2) gives red 127, green
// 122 and blue 59, which is 0xFF7F7A3B.
std::uint32_t chip_colour(int col, int row)
{
    // Distinct per chip, never pure white or black.
    const std::uint32_t r = static_cast<std::uint32_t>(16 + (col * 37) % 224);
    const std::uint32_t g = static_cast<std::uint32_t>(16 + (row * 53) % 224);
    const std::uint32_t b = static_cast<std::uint32_t>(16 + ((col * 7 + row * 11) % 224));
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

static void write_pixels(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    // Only a pointer is handed over, so the vector must hold at least width * height pixels.
    const auto bytes = platform::bmp::encode_24bit(width, height, pixels.data());
    write_bytes(path, std::string(bytes.begin(), bytes.end()));
}

void write_chip_sheet_bmp(const std::string& path, int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = chip_colour(x / 32, y / 32);
    write_pixels(path, width, height, pixels);
}

void write_solid_bmp(const std::string& path, int width, int height, std::uint32_t rgb)
{
    write_pixels(path, width, height,
                 std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, rgb | 0xFF000000u));
}

// Returns what the body returned, 100 if it threw, or -1 if there was no child or it did not exit
// normally. An exit status keeps only eight bits, so the body should return 0 to 255 and avoid
// 100: a returned 256 would read as 0.
int in_small_address_space(std::size_t spare_bytes, const std::function<int()>& body)
{
    // Only the forking thread lives on in the child: the toolkit's pool of
    // painting threads must hold none then, or the child's painting would
    // wait for threads that are not there.
    QThreadPool::globalInstance()->waitForDone();
    // Output still buffered would be copied into the child and written a second time by the flush
    // there.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The first number in statm is the size of the address space in pages. With 50,000 pages
        // of 4096 bytes and 10,000,000 spare bytes, the limit becomes 214,800,000. If the file
        // cannot be read, the limit is the spare bytes alone.
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        // Read first so that the hard limit is passed back unchanged; only the child's soft limit
        // is lowered.
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + spare_bytes;
        ::setrlimit(RLIMIT_AS, &limit);
        int code = 100;
        // An exception must not leave this block, or the child would unwind into its copy of the
        // test runner.
        try {
            code = body();
        } catch (...) {
        }
        // _exit() skips the stdio flush along with the exit handlers and static destructors
        // inherited from the parent, so the flush is done by hand.
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    // A short write counts as a failure too, so a test does not go on with a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        throw std::runtime_error("cannot write " + path);
}

std::string read_bytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path);
    return file.readAll().toStdString();
}

void send_pointer(platform::Form& form, int x, int y, bool left_down)
{
    QWidget* window = form.widget();
    const QPointF local(x, y);
    const QPointF global = window->mapToGlobal(local);
    // Read before anything is sent, because the events below change it. The move carries the old
    // button state, and a press or release follows only when the state differs, so repeated calls
    // with the button held are plain drag moves.
    const bool was_down = form.left_button_down();
    const Qt::MouseButtons buttons = left_down ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, was_down ? Qt::LeftButton : Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    if (left_down != was_down) {
        QMouseEvent press(left_down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local, global,
                          Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
    }
}

void send_right_pointer(platform::Form& form, int x, int y, bool right_down)
{
    QWidget* window = form.widget();
    const QPointF local(x, y);
    const QPointF global = window->mapToGlobal(local);
    const Qt::MouseButtons buttons = right_down ? Qt::RightButton : Qt::NoButton;
    // The move already carries the new button state, and a press or release follows on every call,
    // without a look at the earlier state as in send_pointer().
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QMouseEvent press(right_down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local, global,
                      Qt::RightButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
}

void send_key(platform::Form& form, Qt::Key key, bool down, Qt::KeyboardModifiers modifiers, bool auto_repeat)
{
    // The text is empty, so a receiver can go only by the key code and the modifiers.
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, QString(), auto_repeat);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.widget();
    QApplication::sendEvent(target, &event);
}

void post_pointer(platform::Form& form, int x, int y, QEvent::Type type, bool left_held)
{
    QWidget* window = form.widget();
    const QPointF local(x, y);
    const QPointF global = window->mapToGlobal(local);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // left_held counts only for moves: a press always reports the button as held, and a release
    // never does.
    const bool held = type == QEvent::MouseButtonPress || (type == QEvent::MouseMove && left_held);
    // The event queue takes ownership of the event and deletes it after delivery, hence the bare
    // new.
    QCoreApplication::postEvent(
        window, new QMouseEvent(type, local, global, button, held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

void post_key(platform::Form& form, Qt::Key key, bool down)
{
    // The target is chosen now, so a focus change before delivery does not redirect the key.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.widget();
    QCoreApplication::postEvent(target,
                                new QKeyEvent(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier));
}

DragOutcome drag_and_drop(platform::Form& form, int x, int y, const QMimeData& data, Qt::DropActions actions,
                          Qt::KeyboardModifiers modifiers)
{
    QWidget* window = form.widget();
    // The innermost child under the point gets the events, or the window itself if there is none,
    // with the position mapped to the receiver's own coordinates.
    QWidget* target = window->childAt(x, y) ? window->childAt(x, y) : window;
    const QPointF at = target->mapFrom(window, QPointF(x, y));
    DragOutcome outcome;
    QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    outcome.entered = enter.isAccepted();
    QDragMoveEvent move(at.toPoint(), actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &move);
    // Sent even if the enter event was refused, so entered and dropped are separate answers.
    QDropEvent drop(at, actions, &data, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &drop);
    outcome.dropped = drop.isAccepted();
    outcome.action = drop.dropAction();
    return outcome;
}

void activate(platform::Form& form)
{
    QWidget* window = form.widget();
    // activateWindow() only asks the window system; setActiveWindow() changes the toolkit's own
    // record, and pending events are handled before the caller goes on.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
}

OtherWindowInFront::OtherWindowInFront() : window_(std::make_unique<QWidget>())
{
    window_->show();
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    QCoreApplication::processEvents();
}

// Defined where QWidget is a complete type, which the unique_ptr needs to delete the window.
OtherWindowInFront::~OtherWindowInFront() = default;

}  // namespace test
