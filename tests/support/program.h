#pragma once
// A fresh program for one test: the real main window (offscreen), the one
// state record, scripted dialogs and no pause, in a temporary working
// directory of its own (the settings file lives in the current directory).
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QEvent>
#include <Qt>

class QMimeData;
class QWidget;

#include "app/main_form_description.h"
#include "editor/editor_state.h"
#include "platform/window/form.h"

namespace test {

// Makes a temporary directory the current directory while it lives.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    std::string path() const;                         // absolute, no trailing "/"
    std::string file(const std::string& name) const;  // path() + "/" + name

private:
    QTemporaryDir dir_;
    QString previous_;
};

struct Program {
    ScopedWorkDir work_dir;
    platform::Form form{app::main_form_description()};
    editor::EditorState state;

    Program();
    // start_up (settings file, both sheets), then the loop entry.
    void start();
    // One pass of the main loop; returns the loop's verdict as an int of
    // editor::Flow so that the header needs no more includes.
    int pass();
    // One pass with the pointer at client (x, y) and the left button as given.
    // A held button is released where it is before the pointer moves on, so
    // that a move with the button up is no stroke.
    int pass_with_pointer(int x, int y, bool left_down);
    // Runs a command code as the dispatch at the end of a pass would, and the
    // loop entry after it when the dispatch asks; returns its editor::Flow.
    int dispatch(const char* code);
    // Passes until the loop asks for re-entry (then enters again) or ends;
    // at most n passes.
    void passes(int n);

    platform::DialogScript& dialogs() { return form.dialog_script(); }
};

// Sheets whose every 32 x 32 chip is a different solid colour, so that a
// pixel tells which chip it came from.
std::uint32_t chip_colour(int col, int row);
void write_chip_sheet_bmp(const std::string& path, int width, int height);
void write_solid_bmp(const std::string& path, int width, int height, std::uint32_t rgb);
void write_bytes(const std::string& path, const std::string& bytes);

// Runs body in a forked child whose address space may grow by spare_bytes at
// most past what the process holds now, so that a larger allocation fails.
// The child's exit code (body's result; 100 for an exception that left it),
// or -1 when it ended by a signal.
int in_small_address_space(std::size_t spare_bytes, const std::function<int()>& body);
std::string read_bytes(const std::string& path);

// Real toolkit input sent to the main window, through the same filters as
// the user's: pointer at client (x, y) with the left button down or up.
void send_pointer(platform::Form& form, int x, int y, bool left_down);
// The same with the right button: a move with it held or not, then its
// press or release (without asking the window, so a quick click stays one).
void send_right_pointer(platform::Form& form, int x, int y, bool right_down);
void send_key(platform::Form& form, Qt::Key key, bool down, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              bool auto_repeat = false);
// The same, queued: it arrives during the next pause, as the user's input
// does while the program pauses.
// type is a mouse move (left_held tells the button), press or release.
void post_pointer(platform::Form& form, int x, int y, QEvent::Type type, bool left_held = false);
void post_key(platform::Form& form, Qt::Key key, bool down);
// A drag of data onto the main window at client (x, y) and its drop, each
// event sent as the toolkit delivers it: to the widget there, in its own
// coordinates. Reports whether the drag was taken as it entered, and the drop
// with the action it ended as.
struct DragOutcome {
    bool entered = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};
DragOutcome drag_and_drop(platform::Form& form, int x, int y, const QMimeData& data,
                          Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Makes the main window the active window (the offscreen platform does not
// always activate on show).
void activate(platform::Form& form);

// Shows another window and makes it the active one, as when the user brings
// another application to the front; it stays in front while it lives.
class OtherWindowInFront {
public:
    OtherWindowInFront();
    ~OtherWindowInFront();

private:
    std::unique_ptr<QWidget> window_;
};

}  // namespace test
