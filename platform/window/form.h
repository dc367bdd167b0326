#pragma once
// The window the program talks to: built from its description, it owns the
// controls, the client image, the input state and the dialogs, and queues and
// dispatches the control events; the pause lets the toolkit run.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/controls.h"
#include "platform/window/dialogs.h"
#include "platform/window/file_drops.h"
#include "platform/window/form_description.h"
#include "platform/window/keys.h"
#include "platform/window/motion_history.h"
#include "platform/window/palette.h"

class QWidget;

namespace platform {

class Bitmap;

struct WindowPlacement {
    int width = 0;
    int height = 0;
    bool maximised = false;
};

class Form {
public:
    using EventHandler = std::function<void(Form& owner)>;
    using DropHandler = std::function<void(Form& owner, const FileDrop& drop)>;

    // Creates and shows the window, centred on the screen. Needs a running
    // toolkit (platform::Application).
    explicit Form(const FormDescription& description);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Lookup by name without regard to case; a missing name, or a control of
    // another kind, is a runtime error.
    Control& control(std::string_view name);
    ScrollBar& scroll_bar(std::string_view name);
    TextBox& text_box(std::string_view name);

    // Control events. The toolkit's signals only queue them; handlers run when
    // the program dispatches one. Binding a name that the description does not
    // declare is a runtime error; declared events without a handler are never
    // queued.
    void bind(std::string_view event_name, EventHandler handler);
    bool event_waiting() const;
    void dispatch_one_event();
    // An event as it waits in the queue: a control event's name (as bound,
    // upper case) and Shift, or a drop of files.
    struct WaitingEvent {
        std::string_view name;
        bool with_shift = false;
        bool file_drop = false;
    };
    // Runs the events waiting now, in their order, except those hold picks:
    // they stay queued, in their order, ahead of any queued meanwhile.
    void dispatch_waiting_events(const std::function<bool(const WaitingEvent&)>& hold);
    // Whether Shift was held when the event that is being dispatched was
    // raised (a Shift+click on a button).
    bool event_with_shift() const;
    // Queues an event as the toolkit would (tests).
    void post_event(std::string_view event_name, bool with_shift = false);
    // Files dropped on the window are queued with the control events, in
    // the order they came, and dispatched to this handler. Until one is
    // bound, the window refuses drags.
    void bind_file_drop(DropHandler handler);
    void post_file_drop(FileDrop drop);  // as the toolkit would (tests)

    // Drawing on the persistent client image, in client pixels, both corners
    // or end points included; pixels outside the image are clipped.
    void fill_box(float x1, float y1, float x2, float y2, int colour);
    void line(float x1, float y1, float x2, float y2, int colour);
    // Border pixels of the box, exclusive-or with white: drawn twice, it
    // leaves the image as it was.
    void xor_frame(float x1, float y1, float x2, float y2);
    // Top-left of the first character cell at (x, y), in the window's
    // fixed-pitch font; only the glyphs are painted.
    void text(float x, float y, std::string_view utf8, int colour);
    // The w x h rectangle at (sx, sy) of the bitmap, to the window at (dx, dy).
    // Source pixels outside the bitmap show black; pixels that are not opaque
    // show blended over a light grey and white checkerboard.
    void copy_bitmap(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy);
    // The same with the bitmap's pixels shown times / parts client pixels a
    // side, nearest neighbour: (sx, sy) in the bitmap's pixels, the w x h
    // client pixels at (dx, dy) filled. With grid above 0, a line one pixel
    // wide, half mixed into the pixels, every grid pixels from (dx, dy) on
    // (not along the first row and column).
    void copy_bitmap_zoomed(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy, int times,
                            int parts, int grid);
    // A pixel of the client image as 0xRRGGBB (tests, benchmarks).
    std::uint32_t pixel(int x, int y) const;
    // The client area's size: the image follows the window as it is resized.
    int client_width() const;
    int client_height() const;
    // The window's client size when not maximised, and whether it is.
    WindowPlacement window_placement() const;
    // Resizes the window (tests; the window manager may refuse).
    void set_client_size(int width, int height);

    // Pointer state as last reported, in client pixels (also outside the
    // window while the button is held; outside both views once it left the
    // window with the button up), and the left button. A press released
    // before it was asked about is reported down, until the next pause
    // begins.
    PointerPosition pointer_position() const;
    bool left_button_down() const;
    // The right button, in the same way.
    bool right_button_down() const;
    // Every place the pointer was reported at while the left button was
    // held, since the last call, in order: where the button went down on the
    // client area (a press) and every move after it, also outside the window.
    std::vector<StrokePoint> take_left_stroke();
    // Where the places between two reported moves come from when the
    // windowing system merged moves (the X server's motion history unless
    // set otherwise, as tests do).
    void set_motion_history(MotionHistory history);

    // Keyboard: whether the key is down (held, or pressed and released before
    // it was asked about, then down until the next pause begins), and whether
    // this window is the active window. A key that went down while a modal
    // box had the keyboard is not down until it is released.
    bool key_down(Key key) const;
    // False when key_down would say no for every key.
    bool any_key_down() const;
    bool is_active_window() const;
    // The next press of Z, Y, S, N or R made while Ctrl was down, oldest first;
    // each is handed out once.
    std::optional<CtrlChord> take_ctrl_chord();
    // Whether take_ctrl_chord has one to hand out.
    bool ctrl_chord_waiting() const;

    // Pauses for units x 10 ms while the toolkit runs: it repaints what
    // changed, records input and queues control events. With the pause
    // turned off (tests) it only pumps the waiting events.
    void pause(int units_of_10ms);
    // The same pause in pieces, for showing pointer input at once:
    // begin_pause starts units x 10 ms; each wait_in_pause presents what
    // changed and waits until the time is up (false), or until the left
    // button went down or the pointer moved with it held (true, early), when
    // the caller acts on it and waits again for the rest of the time.
    // Nothing else ends the wait early, so a resting pause costs what
    // pause() does.
    void begin_pause(int units_of_10ms);
    bool wait_in_pause();
    void set_pause_enabled(bool enabled);
    bool pause_enabled() const;
    // How many events the application has seen, other than paints and the
    // pause's own ticks: while it stays the same, nothing came in (no input,
    // no control event, no resize, no close, no drop, no message).
    std::uint64_t events_seen() const;
    // Where the pointer may move with no button held without that counting
    // as an event: the place where what the passes show stays the same
    // (client pixels, corners included; nowhere while x2 < x1).
    void set_still_area(int x1, int y1, int x2, int y2);

    // The title: the name of the file the window shows (UTF-8), then the
    // caption, "town.png – Quillox Ver1.01"; while modified the name bears
    // the desktop's mark of unsaved changes, "*town.png – Quillox Ver1.01".
    void show_file_in_title(std::string_view file_name, bool modified);

    // True once the window was closed by other means than the program (its
    // close box, the window manager, the session).
    bool closed() const;
    // True once the window has painted itself on the screen.
    bool painted() const;
    // While guarded, such a close only asks: the window stays, and
    // take_close_request tells (once) that it was asked to close.
    void set_close_guarded(bool guarded);
    bool take_close_request();

    // Modal dialogs owned by this window. With a script set, they answer from
    // it at once and record the call instead of opening. A file dialog gives
    // no name when cancelled.
    std::optional<std::string> choose_open_file(std::string_view title, std::string_view proposed_name,
                                                std::string_view filter, int file_may_be_missing);
    std::optional<std::string> choose_save_file(std::string_view title, std::string_view proposed_name,
                                                std::string_view filter, int no_overwrite_question);
    // Warning icon; yes is the default button unless told otherwise, a fresh
    // Esc (and the close box) answers no, or Dismissed when dismissable.
    Answer ask_yes_no(std::string_view title, std::string_view text, Answer default_answer = Answer::Yes,
                      bool dismissable = false);
    void show_message(std::string_view title, std::string_view text);  // critical icon, OK
    // The save dialog's own question before it replaces a file (the path's
    // file name in it), no as the default; Esc answers no.
    Answer ask_to_replace(std::string_view title, std::string_view path);
    // A progress bar over the box (client pixels, corners included) with the
    // text and the percentage in it, until hidden; not modal. A negative
    // percent shows the text alone, for work whose share done is not known.
    void show_progress(float x1, float y1, float x2, float y2, std::string_view text, int percent);
    void hide_progress();
    // A sheet's size in chips (and for a resize where the pixels stay), or
    // nothing when cancelled; a size no bitmap can take is refused in it.
    std::optional<SheetSize> ask_size(const SizeQuestion& question);
    // A menu of the items at the pointer: the index chosen, or -1.
    int choose(std::string_view title, const std::vector<std::string>& items);
    DialogScript& dialog_script();

    // The window itself (tests send it input; the X11 key state needs it).
    QWidget* widget() const;

private:
    // What the toolkit deleted later, as a running event loop would have;
    // skipped while no event came since it last ran.
    void send_deferred_deletions();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
