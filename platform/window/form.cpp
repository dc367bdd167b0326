#include "platform/window/form.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressBar>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <variant>

#include "platform/runtime_error.h"
#include "platform/window/client_image.h"
#include "platform/window/dialog_names.h"
#include "platform/window/main_window.h"
#include "platform/window/qt_text.h"
#include "platform/window/translation.h"
#include "platform/window/window_input.h"

namespace platform {

namespace {

// Settles the client image before the window paints from it, and notes that
// the window has painted.
class PaintSettler final : public QObject {
public:
    PaintSettler(QWidget* window, ClientImage& image, bool& painted) : QObject(window), image_(image), painted_(painted)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object == parent()) {
            image_.settle();
            painted_ = true;
        }
        return false;
    }

private:
    ClientImage& image_;
    bool& painted_;
};

}  // namespace

struct Form::Impl {
    ClientImage image;
    std::set<std::string> declared_events;
    std::map<std::string, EventHandler> handlers;
    DropHandler drop_handler;
    // A control event, or a drop.
    struct ControlEvent {
        std::string name;
        bool with_shift = false;
    };
    std::deque<std::variant<ControlEvent, FileDrop>> queue;
    bool dispatching_with_shift = false;

    // Runs the handler of one event taken from the queue.
    void run(Form& owner, std::variant<ControlEvent, FileDrop> next)
    {
        if (auto* drop = std::get_if<FileDrop>(&next)) {
            const DropHandler handler = drop_handler;
            if (handler)
                handler(owner, *drop);
            return;
        }
        const ControlEvent event = std::get<ControlEvent>(std::move(next));
        const auto it = handlers.find(event.name);
        if (it == handlers.end())
            return;
        // A copy: the handler may bind again.
        const EventHandler handler = it->second;
        dispatching_with_shift = event.with_shift;
        handler(owner);
        dispatching_with_shift = false;
    }
    bool pause_enabled = true;
    // Wakes the toolkit at the end of a pause. It repeats at the pause's
    // length and stays armed from one pause to the next, so that in the
    // usual run of passes each pause ends on its next tick and nothing is
    // re-armed: starting and stopping a timer in every pass cost the toolkit
    // more than the rest of a resting pass. pause_tick is when it fires next.
    QTimer pause_timer;
    QDeadlineTimer pause_tick;
    QDeadlineTimer pause_deadline;
    bool pause_pumped = false;  // with the pause turned off, the one pump done
    // A pause that ends on the timer's next tick waits until the tick says so
    // (ticked), not by asking the clock after every event.
    bool ends_on_tick = false;
    bool ticked = false;
    // What the toolkit deleted later was sent when the window had seen this
    // many events: only an event's handling asks for such a deletion.
    std::uint64_t deletions_sent_at = UINT64_MAX;
    bool closed = false;
    bool painted = false;
    bool close_guarded = false;
    bool close_requested = false;
    std::string caption;
    std::string title_file;  // what the title shows, once set
    bool title_set = false;
    // The maker before the window: its scroll bar style outlives the bars.
    ControlMaker maker{[this](const std::string& event) { raise(event); }};
    std::unique_ptr<MainWindow> window;
    std::vector<std::unique_ptr<Control>> controls;
    std::map<std::string, std::size_t> by_name;  // name key -> index
    std::unique_ptr<WindowInput> input;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<FileDrops> drops;
    std::unique_ptr<QProgressBar> progress;

    explicit Impl(const FormDescription& d)
        : image(std::max(d.client_width, d.open_width), std::max(d.client_height, d.open_height), d.background_colour),
          caption(d.caption)
    {
        window = std::make_unique<MainWindow>(
            d, image,
            [this] {
                if (close_guarded) {
                    close_requested = true;
                    return false;
                }
                closed = true;
                return true;
            },
            [this](QSize size) {
                if (size.width() != image.width() || size.height() != image.height())
                    image.resize(size.width(), size.height());
            });
        new PaintSettler(window.get(), image, painted);
        for (ControlDescription c : d.controls) {
            if (!d.text_context.empty() && !c.caption.empty())
                c.caption = translate(d.text_context.c_str(), c.caption.c_str());
            controls.push_back(maker.make(c, window.get()));
            for (const std::string& event : c.events)
                declared_events.insert(name_key(event));
            by_name.emplace(name_key(c.name), controls.size() - 1);
        }
        for (const auto& control : controls)
            if (control->description().kind == ControlKind::GroupBox)
                control->widget()->lower();
        if (d.placement == FormDescription::Placement::Centred)
            window->place_centred();

        input = std::make_unique<WindowInput>(window.get(), [this](const std::string& event) { raise(event); });
        input->set_motion_history(server_motion_history(*window));
        input->set_tick_source(&pause_timer);
        for (const auto& control : controls) {
            switch (control->description().kind) {
            case ControlKind::HorizontalScrollBar:
            case ControlKind::VerticalScrollBar:
                input->add_scroll_bar(control->widget());
                break;
            case ControlKind::TextBox:
                input->add_text_box(control->widget(), declared_event(control->description(), "_SETFOCUS"),
                                    declared_event(control->description(), "_KILLFOCUS"));
                break;
            default:
                break;
            }
        }
        // Modal boxes stop the loop: whatever the pointer did meanwhile, it is
        // not held when the loop resumes; keys pressed in them belong to them.
        // The window sees none of the pointer's moves while a box is up, and
        // what the toolkit tells once it closes depends on what it knew
        // before (it reports leaving only a window it knew the pointer in):
        // the place is asked of the windowing system anew, so that the next
        // pass frames the chip under the pointer, or none.
        dialogs = std::make_unique<Dialogs>(
            window.get(),
            [this] {
                image.present(*window);
                input->release_button();
                input->modal_begins();
                // A box waits without the loop: no ticks meanwhile.
                pause_timer.stop();
            },
            [this] {
                input->modal_ends();
                input->release_button();
                input->sample_pointer();
            });

        pause_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pause_timer, &QTimer::timeout, [this] {
            // The toolkit's next tick is one interval after this one's due
            // time, or after now when it came late: then pause_tick is early,
            // and the next pause that finds it past starts the timer anew.
            pause_tick += pause_timer.interval();
            ticked = true;
        });

        if (d.open_maximised)
            window->showMaximized();
        else
            window->show();
        window->setFocus(Qt::OtherFocusReason);
    }

    // Raised from the toolkit's signal, while the input that caused it is
    // current: its modifiers are those of the click.
    void raise(const std::string& event_name)
    {
        queue_event(event_name, QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    }
    void queue_event(const std::string& event_name, bool with_shift)
    {
        std::string name = name_key(event_name);
        if (handlers.count(name) != 0)
            queue.emplace_back(ControlEvent{std::move(name), with_shift});
    }
};

Form::Form(const FormDescription& description) : impl_(std::make_unique<Impl>(description)) {}

Form::~Form()
{
    // The window's children go before the window, which would delete them
    // again with itself.
    impl_->drops.reset();
    impl_->input.reset();
    impl_->progress.reset();
    impl_->controls.clear();
    impl_->window.reset();
}

Control& Form::control(std::string_view name)
{
    const auto it = impl_->by_name.find(name_key(name));
    if (it == impl_->by_name.end())
        throw RuntimeError("no control named " + std::string(name));
    return *impl_->controls[it->second];
}

ScrollBar& Form::scroll_bar(std::string_view name)
{
    auto* bar = dynamic_cast<ScrollBar*>(&control(name));
    if (!bar)
        throw RuntimeError(std::string(name) + " is not a scroll bar");
    return *bar;
}

TextBox& Form::text_box(std::string_view name)
{
    auto* box = dynamic_cast<TextBox*>(&control(name));
    if (!box)
        throw RuntimeError(std::string(name) + " is not a text box");
    return *box;
}

void Form::bind(std::string_view event_name, EventHandler handler)
{
    const std::string name = name_key(event_name);
    if (impl_->declared_events.count(name) == 0)
        throw RuntimeError("no event named " + std::string(event_name));
    impl_->handlers[name] = std::move(handler);
}

bool Form::event_waiting() const { return !impl_->queue.empty(); }

void Form::dispatch_one_event()
{
    if (impl_->queue.empty())
        return;
    auto next = std::move(impl_->queue.front());
    impl_->queue.pop_front();
    impl_->run(*this, std::move(next));
}

void Form::dispatch_waiting_events(const std::function<bool(const WaitingEvent&)>& hold)
{
    std::deque<std::variant<Impl::ControlEvent, FileDrop>> held;
    // Only what waits now: a handler that queues more leaves it to the passes.
    for (auto waiting = std::exchange(impl_->queue, {}); !waiting.empty(); waiting.pop_front()) {
        auto& next = waiting.front();
        const auto* event = std::get_if<Impl::ControlEvent>(&next);
        const WaitingEvent seen =
            event ? WaitingEvent{event->name, event->with_shift, false} : WaitingEvent{{}, false, true};
        if (hold(seen))
            held.push_back(std::move(next));
        else
            impl_->run(*this, std::move(next));
    }
    // The held ones come first, in their order, before any queued meanwhile.
    for (auto& later : impl_->queue)
        held.push_back(std::move(later));
    impl_->queue = std::move(held);
}

bool Form::event_with_shift() const { return impl_->dispatching_with_shift; }

void Form::post_event(std::string_view event_name, bool with_shift)
{
    impl_->queue_event(std::string(event_name), with_shift);
}

void Form::bind_file_drop(DropHandler handler)
{
    impl_->drop_handler = std::move(handler);
    if (!impl_->drop_handler)
        impl_->drops.reset();
    else if (!impl_->drops)
        impl_->drops = std::make_unique<FileDrops>(impl_->window.get(),
                                                   [this](FileDrop drop) { post_file_drop(std::move(drop)); });
}

void Form::post_file_drop(FileDrop drop)
{
    if (impl_->drop_handler)
        impl_->queue.emplace_back(std::move(drop));
}

void Form::fill_box(float x1, float y1, float x2, float y2, int colour)
{
    impl_->image.fill_box(x1, y1, x2, y2, colour);
}
void Form::line(float x1, float y1, float x2, float y2, int colour) { impl_->image.line(x1, y1, x2, y2, colour); }
void Form::xor_frame(float x1, float y1, float x2, float y2) { impl_->image.xor_frame(x1, y1, x2, y2); }
void Form::text(float x, float y, std::string_view utf8, int colour) { impl_->image.text(x, y, utf8, colour); }

void Form::copy_bitmap(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy)
{
    impl_->image.copy_bitmap(source, sx, sy, w, h, dx, dy);
}

void Form::copy_bitmap_zoomed(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy, int times,
                              int parts, int grid)
{
    impl_->image.copy_bitmap(source, sx, sy, w, h, dx, dy, CopyScale{times, parts, grid});
}

std::uint32_t Form::pixel(int x, int y) const { return impl_->image.pixel(x, y); }
int Form::client_width() const { return impl_->image.width(); }
int Form::client_height() const { return impl_->image.height(); }

WindowPlacement Form::window_placement() const
{
    const MainWindow& window = *impl_->window;
    const bool maximised = window.isMaximized();
    // Maximised, the size it comes back to when it is no longer.
    const QSize size = maximised ? window.normalGeometry().size() : window.size();
    return {size.width(), size.height(), maximised};
}

void Form::set_client_size(int width, int height)
{
    impl_->window->resize(width, height);
    if (impl_->window->size() != QSize(impl_->image.width(), impl_->image.height()))
        impl_->image.resize(impl_->window->width(), impl_->window->height());
}

PointerPosition Form::pointer_position() const { return impl_->input->pointer_position(); }
bool Form::left_button_down() const { return impl_->input->left_button_down(); }
bool Form::right_button_down() const { return impl_->input->right_button_down(); }
std::vector<StrokePoint> Form::take_left_stroke() { return impl_->input->take_stroke(); }
void Form::set_motion_history(MotionHistory history) { impl_->input->set_motion_history(std::move(history)); }

bool Form::key_down(Key key) const { return impl_->input->key_down(key); }
bool Form::any_key_down() const { return impl_->input->any_key_down(); }
bool Form::is_active_window() const
{
    // The usual answer without the toolkit's slower checks (share activation
    // with tool windows, embedded windows).
    return QApplication::activeWindow() == impl_->window.get() || impl_->window->isActiveWindow();
}
std::optional<CtrlChord> Form::take_ctrl_chord() { return impl_->input->take_ctrl_chord(); }
bool Form::ctrl_chord_waiting() const { return impl_->input->ctrl_chord_waiting(); }

void Form::pause(int units_of_10ms)
{
    begin_pause(units_of_10ms);
    while (wait_in_pause()) {}
}

void Form::begin_pause(int units_of_10ms)
{
    impl_->input->pause_begins();
    impl_->pause_pumped = false;
    const int ms = impl_->pause_enabled ? std::max(0, std::min(units_of_10ms, 1 << 20)) * 10 : 0;
    impl_->pause_deadline = QDeadlineTimer(ms, Qt::PreciseTimer);
    const qint64 now = impl_->pause_deadline.deadlineNSecs() - qint64{ms} * 1000000;
    QTimer& timer = impl_->pause_timer;
    impl_->ends_on_tick = ms != 0;
    impl_->ticked = false;
    if (ms == 0) {
        timer.stop();
    } else if (timer.isActive() && timer.interval() == ms && impl_->pause_tick.deadlineNSecs() > now &&
               impl_->pause_tick.deadlineNSecs() <= impl_->pause_deadline.deadlineNSecs()) {
        // The pause ends on the timer's next tick, a pass's work short of its
        // length, so that passes come at the timer's steady rate.
        impl_->pause_deadline = impl_->pause_tick;
    } else {
        timer.start(ms);
        impl_->pause_tick = impl_->pause_deadline;
    }
    // News from before the pause was sampled before it.
    impl_->input->take_stroke_news();
}

void Form::send_deferred_deletions()
{
    const std::uint64_t seen = impl_->input->events_seen();
    if (seen == impl_->deletions_sent_at)
        return;
    impl_->deletions_sent_at = seen;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool Form::wait_in_pause()
{
    impl_->image.present(*impl_->window);
    impl_->input->button_pause_begins();
    if (impl_->ends_on_tick) {
        // The usual pause, from its timer's tick to the next.
        while (!impl_->ticked && impl_->pause_timer.isActive()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (impl_->input->take_stroke_news())
                return true;
        }
        if (impl_->ticked) {
            send_deferred_deletions();
            return false;
        }
        // The timer was stopped meanwhile (a box opened): the clock decides.
        impl_->ends_on_tick = false;
    }
    if (impl_->pause_deadline.hasExpired()) {
        // Turned off (or zero): the waiting events are pumped once all the same.
        if (!impl_->pause_pumped) {
            impl_->pause_pumped = true;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return false;
    }
    // The toolkit waits for events until the deadline, woken at the latest by
    // the timer. A nested event loop, left through quit(), cost a wake-up of
    // its own in every pass: more than the rest of a resting pass.
    while (!impl_->pause_deadline.hasExpired()) {
        // A tick that would come after the deadline (a pass that took
        // longer than the pause) is brought forward to it.
        if (!impl_->pause_timer.isActive() ||
            impl_->pause_tick.deadlineNSecs() > impl_->pause_deadline.deadlineNSecs()) {
            const int left = static_cast<int>(std::max<qint64>(impl_->pause_deadline.remainingTime(), 1));
            impl_->pause_tick = QDeadlineTimer(left, Qt::PreciseTimer);
            impl_->pause_timer.start(left);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (impl_->input->take_stroke_news())
            return true;
    }
    send_deferred_deletions();
    return false;
}

void Form::set_pause_enabled(bool enabled) { impl_->pause_enabled = enabled; }
bool Form::pause_enabled() const { return impl_->pause_enabled; }
std::uint64_t Form::events_seen() const { return impl_->input->events_seen(); }
void Form::set_still_area(int x1, int y1, int x2, int y2) { impl_->input->set_still_area(x1, y1, x2, y2); }

void Form::show_file_in_title(std::string_view file_name, bool modified)
{
    QWidget& window = *impl_->window;
    if (!impl_->title_set || impl_->title_file != file_name) {
        impl_->title_set = true;
        impl_->title_file = file_name;
        // "[*]" is where the toolkit puts the mark; one in the name itself is
        // broken up by an invisible space, so that it shows as written.
        QString name = from_utf8(file_name);
        name.replace(QStringLiteral("[*]"), QStringLiteral("[*\u200B]"));
        window.setWindowTitle(QStringLiteral("[*]") + name + QStringLiteral(" \u2013 ") + from_utf8(impl_->caption));
    }
    if (window.isWindowModified() != modified)
        window.setWindowModified(modified);
}

bool Form::closed() const { return impl_->closed; }

bool Form::painted() const { return impl_->painted; }

void Form::set_close_guarded(bool guarded) { impl_->close_guarded = guarded; }

bool Form::take_close_request() { return std::exchange(impl_->close_requested, false); }

std::optional<std::string> Form::choose_open_file(std::string_view title, std::string_view proposed_name,
                                                  std::string_view filter, int file_may_be_missing)
{
    return impl_->dialogs->choose_file(DialogCall::Kind::OpenFile, title, proposed_name, filter, file_may_be_missing);
}

std::optional<std::string> Form::choose_save_file(std::string_view title, std::string_view proposed_name,
                                                  std::string_view filter, int no_overwrite_question)
{
    return impl_->dialogs->choose_file(DialogCall::Kind::SaveFile, title, proposed_name, filter, no_overwrite_question);
}

Answer Form::ask_yes_no(std::string_view title, std::string_view text, Answer default_answer, bool dismissable)
{
    return impl_->dialogs->ask_yes_no(title, text, default_answer, dismissable);
}
void Form::show_message(std::string_view title, std::string_view text) { impl_->dialogs->show_message(title, text); }
Answer Form::ask_to_replace(std::string_view title, std::string_view path)
{
    return impl_->dialogs->ask_yes_no(title, replace_question(path), Answer::No);
}
std::optional<SheetSize> Form::ask_size(const SizeQuestion& question) { return impl_->dialogs->ask_size(question); }
int Form::choose(std::string_view title, const std::vector<std::string>& items)
{
    return impl_->dialogs->choose(title, items);
}
DialogScript& Form::dialog_script() { return impl_->dialogs->script(); }

void Form::show_progress(float x1, float y1, float x2, float y2, std::string_view text, int percent)
{
    if (!impl_->progress) {
        impl_->progress = std::make_unique<QProgressBar>(impl_->window.get());
        impl_->progress->setRange(0, 100);
        impl_->progress->setTextVisible(true);
        impl_->progress->setFocusPolicy(Qt::NoFocus);
    }
    QProgressBar& bar = *impl_->progress;
    const QRect box(QPoint(static_cast<int>(x1), static_cast<int>(y1)),
                    QPoint(static_cast<int>(x2), static_cast<int>(y2)));
    if (bar.geometry() != box)
        bar.setGeometry(box);
    // No share known: the text alone, over an empty bar (a busy bar of the
    // style would hide the text).
    const QString format = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) +
                           (percent < 0 ? QString() : QStringLiteral(" %p%"));
    if (bar.format() != format)
        bar.setFormat(format);
    const int value = std::max(percent, 0);
    if (bar.value() != value)
        bar.setValue(value);
    if (!bar.isVisible())
        bar.show();
}

void Form::hide_progress()
{
    if (impl_->progress && impl_->progress->isVisible())
        impl_->progress->hide();
}

QWidget* Form::widget() const { return impl_->window.get(); }

}  // namespace platform
