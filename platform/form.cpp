#include "platform/form.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "platform/client_image.h"
#include "platform/dialog_names.h"
#include "platform/fonts.h"
#include "platform/key_state.h"
#include "platform/qt_text.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

class PlainControl final : public Control {
public:
    PlainControl(ControlDescription d, QWidget* w) : Control(std::move(d), w) {}
};

class ScrollBarControl final : public ScrollBar {
public:
    ScrollBarControl(ControlDescription d, QWidget* w) : ScrollBar(std::move(d), w) {}
};

class TextBoxControl final : public TextBox {
public:
    TextBoxControl(ControlDescription d, QWidget* w) : TextBox(std::move(d), w) {}
};

// Scroll bars move only by their arrows, their trough and the thumb: no jump
// to the clicked point, no context menu.
class ScrollBarStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        switch (hint) {
        case SH_ScrollBar_LeftClickAbsolutePosition:
        case SH_ScrollBar_MiddleClickAbsolutePosition:
        case SH_ScrollBar_ContextMenu:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    }
};

// The main window: shows the persistent client image, silver beyond it.
class FormWidget final : public QWidget {
public:
    FormWidget(const QImage& image, std::function<void()> on_close)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
          image_(image), on_close_(std::move(on_close))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QRect area = event->rect();
        const QRect inside = area.intersected(image_.rect());
        if (inside != area) {
            QRegion outside(area);
            outside -= QRegion(inside);
            for (const QRect& r : outside)
                painter.fillRect(r, QColor::fromRgb(window_silver));
        }
        if (!inside.isEmpty())
            painter.drawImage(inside, image_, inside);
    }

    void closeEvent(QCloseEvent* event) override
    {
        on_close_();
        event->accept();
    }

private:
    const QImage& image_;
    std::function<void()> on_close_;
};

// Swallows the Esc key in one window and its children.
class EscapeFilter final : public QObject {
public:
    explicit EscapeFilter(QWidget* window) : window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && widget->window() == window_ &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }

private:
    QWidget* window_;
};

// Refuses a typed name whose folder does not exist, and stays open.
class FileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo info(files.first());
            if (!info.isDir() && !QFileInfo(info.absolutePath()).isDir()) {
                QMessageBox::warning(this, windowTitle(),
                                     QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                     "correct directory name was given.")
                                         .arg(QDir::toNativeSeparators(info.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

void ScrollBar::set_range(int minimum, int maximum)
{
    auto* bar = static_cast<QScrollBar*>(widget());
    const QSignalBlocker blocker(bar);
    bar->setRange(minimum, maximum);
}

void ScrollBar::set_position(int position)
{
    auto* bar = static_cast<QScrollBar*>(widget());
    const QSignalBlocker blocker(bar);
    bar->setValue(position);
}

int ScrollBar::position() const { return static_cast<QScrollBar*>(widget())->value(); }
int ScrollBar::minimum() const { return static_cast<QScrollBar*>(widget())->minimum(); }
int ScrollBar::maximum() const { return static_cast<QScrollBar*>(widget())->maximum(); }

void TextBox::set_text(std::string_view utf8)
{
    auto* edit = static_cast<QLineEdit*>(widget());
    const QSignalBlocker blocker(edit);
    edit->setText(from_utf8(utf8));
    edit->setCursorPosition(0);
}

std::string TextBox::text() const { return static_cast<QLineEdit*>(widget())->text().toStdString(); }

struct Form::Impl : QObject {
    FormDescription description;
    ClientImage image;
    ScrollBarStyle scroll_bar_style;
    std::unique_ptr<FormWidget> window;
    std::vector<std::unique_ptr<Control>> controls;
    std::map<std::string, std::size_t> by_name;  // upper-case name -> index
    std::set<QObject*> scroll_bars;
    std::set<QObject*> text_boxes;
    std::set<std::string> declared_events;
    std::map<std::string, EventHandler> handlers;
    std::deque<std::string> queue;
    PointerPosition pointer;
    bool left_down = false;
    KeyState keys;
    bool pause_enabled = true;
    bool closed = false;
    bool centred_with_frame = false;
    DialogScript script;

    explicit Impl(const FormDescription& d)
        : description(d), image(d.client_width, d.client_height, d.background_colour)
    {
    }

    void raise(const std::string& event_name)
    {
        const std::string name = name_key(event_name);
        if (handlers.count(name) != 0)
            queue.push_back(name);
    }

    // The declared event of a control that ends with the given suffix.
    std::string event_of(const ControlDescription& control, std::string_view suffix) const
    {
        for (const std::string& event : control.events) {
            const std::string name = name_key(event);
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return name;
        }
        return {};
    }

    void set_pointer(QPointF global)
    {
        const QPointF local = window->mapFromGlobal(global);
        const auto clamp16 = [](double v) {
            return static_cast<std::int16_t>(std::clamp(std::floor(v), -32768.0, 32767.0));
        };
        pointer = {clamp16(local.x()), clamp16(local.y())};
    }

    void reset_input()
    {
        left_down = false;
        keys.release_all();
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return mouse_event(object, static_cast<QMouseEvent*>(event));
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key_event = static_cast<QKeyEvent*>(event);
            if (object->isWidgetType())
                keys.record(*key_event);
            // Only focus moves reach a focused scroll bar: the polled keys
            // must not also move it.
            if (event->type() == QEvent::KeyPress && scroll_bars.count(object) != 0)
                return key_event->key() != Qt::Key_Tab && key_event->key() != Qt::Key_Backtab;
            return false;
        }
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return scroll_bars.count(object) != 0;
        case QEvent::WindowDeactivate:
        case QEvent::WindowBlocked:
        case QEvent::Hide:
            if (object == window.get())
                reset_input();
            return false;
        case QEvent::Move:
            if (object == window.get())
                centre_with_frame();
            return false;
        case QEvent::ApplicationDeactivate:
            reset_input();
            return false;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (text_boxes.count(object) != 0) {
                auto* control = find_control(object);
                if (control)
                    raise(event_of(control->description(),
                                   event->type() == QEvent::FocusIn ? "_SETFOCUS" : "_KILLFOCUS"));
            }
            return false;
        default:
            return false;
        }
    }

    // The window opens centred by its client size; once the window manager
    // has framed it, the whole frame is centred, once.
    void centre_with_frame()
    {
        if (centred_with_frame || window->frameGeometry().size() == window->size())
            return;
        centred_with_frame = true;
        if (QScreen* screen = window->screen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }

    Control* find_control(QObject* object) const
    {
        for (const auto& control : controls)
            if (control->widget() == object)
                return control.get();
        return nullptr;
    }

    bool mouse_event(QObject* object, QMouseEvent* event)
    {
        if (!object->isWidgetType())
            return false;
        auto* target = static_cast<QWidget*>(object);
        const bool ours = target->window() == window.get();
        if (ours)
            set_pointer(event->globalPosition());
        switch (event->type()) {
        case QEvent::MouseMove:
            // A release that went elsewhere must not leave the button down.
            if (!event->buttons().testFlag(Qt::LeftButton))
                left_down = false;
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (event->button() == Qt::LeftButton && target == window.get() &&
                window->childAt(window->mapFromGlobal(event->globalPosition()).toPoint()) == nullptr)
                left_down = true;
            // Scroll bars work only with the left button.
            return scroll_bars.count(object) != 0 && event->button() != Qt::LeftButton;
        case QEvent::MouseButtonRelease:
            if (event->button() == Qt::LeftButton)
                left_down = false;
            return false;
        default:
            return false;
        }
    }

    void build()
    {
        window = std::make_unique<FormWidget>(image.image(), [this] { closed = true; });
        window->setWindowTitle(from_utf8(description.caption));
        QPalette palette = window->palette();
        const QColor background = QColor::fromRgb(0xFF000000u | palette_colour(description.background_colour));
        for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
            palette.setColor(role, background);
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, Qt::black);
        window->setPalette(palette);
        window->setFocusPolicy(Qt::ClickFocus);
        window->setMouseTracking(true);
        window->resize(description.client_width, description.client_height);

        for (const ControlDescription& d : description.controls)
            add_control(d);
        for (const auto& control : controls)
            if (control->description().kind == ControlKind::GroupBox)
                control->widget()->lower();

        if (QScreen* screen = window->screen()) {
            const QRect available = screen->availableGeometry();
            window->move(available.center() - QPoint(description.client_width / 2, description.client_height / 2));
        }
        qApp->installEventFilter(this);
        window->show();
        window->setFocus(Qt::OtherFocusReason);
    }

    void add_control(const ControlDescription& d)
    {
        QWidget* widget = nullptr;
        const QString caption = from_utf8(d.caption);
        switch (d.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(caption, window.get());
            button->setAutoDefault(false);
            button->setDefault(false);
            button->setFocusPolicy(Qt::TabFocus);
            button->setFont(proportional_font(10));
            const std::string event = event_of(d, "_ON");
            QObject::connect(button, &QPushButton::clicked, this, [this, event] { raise(event); });
            widget = button;
            break;
        }
        case ControlKind::HorizontalScrollBar:
        case ControlKind::VerticalScrollBar: {
            auto* bar = new QScrollBar(d.kind == ControlKind::HorizontalScrollBar ? Qt::Horizontal : Qt::Vertical,
                                       window.get());
            bar->setStyle(&scroll_bar_style);
            bar->setRange(0, 32767);
            bar->setSingleStep(d.arrow_step);
            bar->setPageStep(d.trough_step);
            bar->setTracking(false);
            bar->setFocusPolicy(Qt::TabFocus);
            bar->setContextMenuPolicy(Qt::PreventContextMenu);
            const std::string event = event_of(d, "_CHANGE");
            // Arrow and trough clicks raise the event even at the end of the
            // range; a drag raises it once, on release.
            QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, event](int action) {
                switch (action) {
                case QAbstractSlider::SliderSingleStepAdd:
                case QAbstractSlider::SliderSingleStepSub:
                case QAbstractSlider::SliderPageStepAdd:
                case QAbstractSlider::SliderPageStepSub:
                    raise(event);
                    break;
                default:
                    break;
                }
            });
            QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, event] { raise(event); });
            scroll_bars.insert(bar);
            widget = bar;
            break;
        }
        case ControlKind::TextBox: {
            auto* edit = new QLineEdit(caption, window.get());
            edit->setReadOnly(true);
            edit->setFrame(true);
            edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            edit->setMaxLength(32767);
            edit->setFont(proportional_font(10));
            const std::string event = event_of(d, "_CHANGE");
            QObject::connect(edit, &QLineEdit::textChanged, this, [this, event] { raise(event); });
            text_boxes.insert(edit);
            widget = edit;
            break;
        }
        case ControlKind::GroupBox: {
            auto* group = new QGroupBox(caption, window.get());
            group->setFont(proportional_font(9));
            // The caption sits in the frame's top edge, the frame around the
            // buttons below it.
            group->setStyleSheet(
                QStringLiteral("QGroupBox { border: 2px groove #c0c0c0; margin-top: 6px; }"
                               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                               " left: 8px; padding: 0px 1px; }"));
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->setFocusPolicy(Qt::NoFocus);
            widget = group;
            break;
        }
        }
        widget->setGeometry(d.x, d.y, d.width, d.height);
        for (const std::string& event : d.events)
            declared_events.insert(name_key(event));
        by_name.emplace(name_key(d.name), controls.size());
        switch (d.kind) {
        case ControlKind::HorizontalScrollBar:
        case ControlKind::VerticalScrollBar:
            controls.push_back(std::make_unique<ScrollBarControl>(d, widget));
            break;
        case ControlKind::TextBox:
            controls.push_back(std::make_unique<TextBoxControl>(d, widget));
            break;
        default:
            controls.push_back(std::make_unique<PlainControl>(d, widget));
            break;
        }
    }

    // Modal boxes stop the loop: whatever the pointer did meanwhile, it is
    // not held when the loop resumes.
    template <typename Run>
    auto modal(Run run)
    {
        image.present(*window);
        left_down = false;
        auto result = run();
        left_down = false;
        return result;
    }

    std::string file_dialog(DialogCall::Kind kind, std::string_view title, std::string_view proposed_name,
                            std::string_view filter, int flag)
    {
        if (flag != 0 && flag != 1)
            throw RuntimeError("file dialog flag must be 0 or 1, not " + std::to_string(flag));
        const QStringList name_filters = qt_name_filters(filter);
        if (script.enabled) {
            script.calls.push_back(
                {kind, std::string(title), std::string(proposed_name), std::string(filter), flag, {}});
            if (script.file_answers.empty())
                return cancel_marker;
            std::string answer = std::move(script.file_answers.front());
            script.file_answers.pop_front();
            return answer;
        }
        const bool open = kind == DialogCall::Kind::OpenFile;
        FileDialog dialog(window.get(), from_utf8(title), dialog_folder(proposed_name));
        // The toolkit's own dialog shows the labels as written and refuses
        // missing folders; a native one may do neither.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(name_filters);
        dialog.selectNameFilter(name_filters.first());
        dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(open && flag == 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!open)
            dialog.setOption(QFileDialog::DontConfirmOverwrite, flag == 1);
        dialog.setDefaultSuffix(QString());
        const QString name_box = dialog_name_box(proposed_name);
        if (!name_box.isEmpty())
            dialog.selectFile(name_box);
        const QString current = QDir::currentPath();
        const int result = modal([&dialog] { return dialog.exec(); });
        if (QDir::currentPath() != current)
            QDir::setCurrent(current);
        const QStringList files = dialog.selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty())
            return cancel_marker;
        return QFile::encodeName(files.first()).toStdString();
    }
};

Form::Form(const FormDescription& description) : impl_(std::make_unique<Impl>(description)) { impl_->build(); }

Form::~Form()
{
    qApp->removeEventFilter(impl_.get());
    impl_->controls.clear();
    impl_->window.reset();
}

const FormDescription& Form::description() const { return impl_->description; }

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
    const std::string name = std::move(impl_->queue.front());
    impl_->queue.pop_front();
    const auto it = impl_->handlers.find(name);
    if (it == impl_->handlers.end())
        return;
    // A copy: the handler may bind again.
    const EventHandler handler = it->second;
    handler(*this);
}

void Form::post_event(std::string_view event_name) { impl_->raise(std::string(event_name)); }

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

std::uint32_t Form::pixel(int x, int y) const { return impl_->image.pixel(x, y); }
int Form::client_width() const { return impl_->image.width(); }
int Form::client_height() const { return impl_->image.height(); }

PointerPosition Form::pointer_position() const { return impl_->pointer; }
bool Form::left_button_down() const { return impl_->left_down; }

bool Form::key_down(Key key) const { return impl_->keys.down(key); }
bool Form::is_active_window() const { return impl_->window->isActiveWindow(); }

void Form::pause(int units_of_10ms)
{
    impl_->image.present(*impl_->window);
    if (!impl_->pause_enabled || units_of_10ms <= 0) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(std::min(units_of_10ms, 1 << 20) * 10);
    loop.exec();
}

void Form::set_pause_enabled(bool enabled) { impl_->pause_enabled = enabled; }

bool Form::closed() const { return impl_->closed; }

std::string Form::choose_open_file(std::string_view title, std::string_view proposed_name, std::string_view filter,
                                   int file_may_be_missing)
{
    return impl_->file_dialog(DialogCall::Kind::OpenFile, title, proposed_name, filter, file_may_be_missing);
}

std::string Form::choose_save_file(std::string_view title, std::string_view proposed_name, std::string_view filter,
                                   int no_overwrite_question)
{
    return impl_->file_dialog(DialogCall::Kind::SaveFile, title, proposed_name, filter, no_overwrite_question);
}

Answer Form::ask_yes_no(std::string_view title, std::string_view text)
{
    DialogScript& script = impl_->script;
    if (script.enabled) {
        script.calls.push_back({DialogCall::Kind::YesNo, std::string(title), {}, {}, 0, std::string(text)});
        if (script.answers.empty())
            return Answer::No;
        const Answer answer = script.answers.front();
        script.answers.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::Warning, from_utf8(title), from_utf8(text), QMessageBox::Yes | QMessageBox::No,
                    impl_->window.get());
    box.setDefaultButton(QMessageBox::Yes);
    // Esc is the key that asks this question: still held, or repeating, it
    // must not answer it too.
    EscapeFilter ignore_escape(&box);
    qApp->installEventFilter(&ignore_escape);
    const int result = impl_->modal([&box] { return box.exec(); });
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void Form::show_message(std::string_view title, std::string_view text)
{
    DialogScript& script = impl_->script;
    if (script.enabled) {
        script.calls.push_back({DialogCall::Kind::Message, std::string(title), {}, {}, 0, std::string(text)});
        return;
    }
    QMessageBox box(QMessageBox::Critical, from_utf8(title), from_utf8(text), QMessageBox::Ok, impl_->window.get());
    impl_->modal([&box] { return box.exec(); });
}

DialogScript& Form::dialog_script() { return impl_->script; }

QWidget* Form::widget() const { return impl_->window.get(); }

}  // namespace platform
