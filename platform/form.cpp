/*
 * Runs a window whose client area is an image kept in memory, with a few Qt controls on top.
 * Drawing calls write into that image and mark 64-pixel blocks; present(), run by pause() and
 * before a modal box, compares the marked blocks with what was last shown and asks Qt to repaint
 * the differences. Input comes through an event filter on the application, which keeps the
 * pointer, button and key state for polling. Control signals and focus changes put upper-case
 * event names into a queue, and the caller takes them out with dispatch_one_event(). With the
 * dialog script enabled, the boxes record their calls and take prepared answers instead of
 * opening.
 */
#include "platform/form.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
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

#include "platform/bitmap.h"
#include "platform/file_names.h"
#include "platform/form_p.h"
#include "platform/key_state.h"
#include "platform/runtime_error.h"

namespace platform {

// The result is 0xRRGGBB with no alpha, so callers that draw add 0xFF000000 themselves. Index 5,
// for example, gives 0xFF0000, pure red.
std::uint32_t palette_colour(int index)
{
    static constexpr std::uint32_t colours[16] = {
        0x000000, 0x808080, 0x000080, 0x0000FF, 0x800000, 0xFF0000, 0x800080, 0xFF00FF,
        0x008000, 0x00FF00, 0x008080, 0x00FFFF, 0x808000, 0xFFFF00, 0xC0C0C0, 0xFFFFFF,
    };
    if (index < 0 || index > 15)
        throw RuntimeError("no palette colour " + std::to_string(index));
    return colours[index];
}

namespace {

constexpr QRgb silver = 0xFFC0C0C0u;

// Changes ASCII letters alone, whatever the locale, and leaves the bytes of other UTF-8 characters
// as they are. Control and event names pass through here both when stored and when looked up,
// which makes the lookups ignore case.
std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// Float arguments hold whole pixels; far-off values are pinned where no
// arithmetic on them can overflow.
int to_pixel(float value)
{
    // The sum or difference of two pinned values is at most 1 << 29 in size, which still fits an
    // int.
    constexpr double limit = 1 << 28;
    // std::clamp would let a NaN through, and converting that to int is undefined.
    if (std::isnan(value))
        return 0;
    // Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
    return static_cast<int>(std::clamp(std::floor(static_cast<double>(value) + 0.5), -limit, limit));
}

// The length is passed along because a string_view need not end in a zero byte.
QString from_utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The order of the candidates decides, not the order in which the system lists its fonts. The
// result has the system's own spelling, and is empty when no candidate is installed, so the caller
// must have a fallback.
QString pick_family(std::initializer_list<const char*> candidates)
{
    const QStringList families = QFontDatabase::families();
    for (const char* name : candidates)
        for (const QString& family : families)
            if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return family;
    return {};
}

// Stands for push buttons and group boxes. Scroll bars and text boxes get the two types below, and
// that difference is what the dynamic_cast in Form::scroll_bar and Form::text_box relies on.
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
    // A hint of 0 means "no" for these three; other questions go on to the underlying style, so
    // the bars otherwise look and behave like the rest of the desktop.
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
    // Keeps a reference to the image, not a copy: what is drawn into the image later appears with
    // the next paint event. With CustomizeWindowHint the window gets just the buttons listed here,
    // so there is none to maximise it.
    FormWidget(const QImage& image, std::function<void()> on_close)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
          image_(image), on_close_(std::move(on_close))
    {
        // Qt no longer clears the background before a paint event, so paintEvent must fill the
        // whole exposed area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QRect area = event->rect();
        const QRect inside = area.intersected(image_.rect());
        // The window can be larger than the image. With an image 640 pixels wide and an exposed
        // area reaching to column 699, columns 640 to 699 are filled with silver.
        if (inside != area) {
            QRegion outside(area);
            outside -= QRegion(inside);
            for (const QRect& r : outside)
                painter.fillRect(r, QColor::fromRgb(silver));
        }
        if (!inside.isEmpty())
            painter.drawImage(inside, image_, inside);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // Closing sets a flag through this callback and hides the window; the widget itself lives
        // on until the form is destroyed, so calls made after the close still find it.
        on_close_();
        event->accept();
    }

private:
    // The image has to outlive the widget. Form::Impl sees to that by declaring image before
    // window, since members are destroyed in reverse order.
    const QImage& image_;
    std::function<void()> on_close_;
};

// Swallows the Esc key in one window and its children.
class EscapeFilter final : public QObject {
public:
    explicit EscapeFilter(QWidget* window) : window_(window) {}

    // Handles both event types because Qt offers a key as a ShortcutOverride before it sends the
    // KeyPress. The filter sits on the application and therefore sees other windows' keys too; the
    // window() test lets those pass.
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
            // A name that is itself a folder is let through, because QFileDialog then opens that
            // folder instead of ending. For a new file the folder part alone must exist:
            // "/tmp/new.txt" passes when "/tmp" is a folder.
            if (!info.isDir() && !QFileInfo(info.absolutePath()).isDir()) {
                QMessageBox::warning(this, windowTitle(),
                                     QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                     "correct directory name was given.")
                                         .arg(QDir::toNativeSeparators(info.absolutePath())));
                // Returning without calling the base class is what keeps the dialog open, with the
                // typed name still in it.
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

// The size is given in pixels, not points, so text drawn into the image takes the same room
// whatever the screen's resolution. Without any of the listed families the system's fixed font is
// used.
QFont fixed_font()
{
    const QString family = pick_family({"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "Noto Sans Mono CJK SC",
                                        "VL Gothic", "TakaoGothic", "Source Han Code JP", "Sazanami Gothic"});
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(family);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    // Crisp glyphs, like the bitmap strikes of the faces this was drawn for.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Unlike the fixed font this one is sized in points, so captions follow the screen's resolution.
// It is used for the controls, not for text in the image.
QFont proportional_font(int points)
{
    const QString family = pick_family({"IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP", "VL PGothic", "TakaoPGothic",
                                        "Source Han Sans JP", "Droid Sans Fallback"});
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPointSize(points);
    return font;
}

// Entries are separated by semicolons, and each has its patterns in parentheses, separated by
// commas. "Text (*.txt, *.csv);All (*.*)" gives two types: the first has the label "Text (*.txt,
// *.csv)" and the patterns "*.txt" and "*.csv". The label keeps the parentheses. Text after the
// closing one, missing parentheses or an empty pattern list throw a RuntimeError that quotes the
// whole filter.
std::vector<FileType> parse_file_filter(std::string_view filter)
{
    std::vector<FileType> types;
    std::size_t start = 0;
    // With <= the loop also runs when start is at the very end. An empty filter thus takes one
    // turn, adds nothing and is refused by the check after the loop.
    while (start <= filter.size()) {
        std::size_t end = filter.find(';', start);
        if (end == std::string_view::npos)
            end = filter.size();
        const std::string_view entry = filter.substr(start, end - start);
        start = end + 1;
        // Blank entries are skipped, so a semicolon at the end or two in a row do no harm.
        if (entry.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        const std::size_t open = entry.find('(');
        // The search for ")" starts at the "(", so a ")" earlier in the label is not taken for the
        // end of the patterns.
        const std::size_t close = entry.find(')', open == std::string_view::npos ? 0 : open);
        if (open == std::string_view::npos || close == std::string_view::npos ||
            entry.find_first_not_of(" \t", close + 1) != std::string_view::npos)
            throw RuntimeError("malformed file filter: " + std::string(filter));
        FileType type;
        type.label = std::string(entry.substr(0, close + 1));
        std::string pattern;
        for (const char c : entry.substr(open + 1, close - open - 1)) {
            // Blanks are dropped wherever they stand between the parentheses, also inside a
            // pattern.
            if (c == ' ' || c == '\t')
                continue;
            if (c == ',') {
                if (!pattern.empty())
                    type.patterns.push_back(std::move(pattern));
                // A string that was moved from has unspecified content, so it is cleared before
                // the next pattern is collected.
                pattern.clear();
                continue;
            }
            pattern += c;
        }
        if (!pattern.empty())
            type.patterns.push_back(std::move(pattern));
        // Catches "()" and "(,)", where the parentheses are there but hold no pattern.
        if (type.patterns.empty())
            throw RuntimeError("malformed file filter: " + std::string(filter));
        types.push_back(std::move(type));
    }
    if (types.empty())
        throw RuntimeError("malformed file filter: " + std::string(filter));
    return types;
}

// Appends a second pair of parentheses with patterns for Qt to each label: "Text (*.txt)" becomes
// "Text (*.txt) (*.[tT][xX][tT])". Qt matches by the last pair, and HideNameFilterDetails in
// file_dialog hides it, so the user sees the label as it was written.
QStringList qt_name_filters(std::string_view filter)
{
    QStringList filters;
    for (const FileType& type : parse_file_filter(filter)) {
        QStringList patterns;
        for (const std::string& pattern : type.patterns) {
            // For Qt "*.*" would demand a dot in the name; "*" also shows files without one.
            if (pattern == "*.*") {
                patterns << QStringLiteral("*");
                continue;
            }
            QString any_case;
            for (const QChar c : from_utf8(pattern)) {
                // File names are case-sensitive here, so a letter with two cases becomes a set of
                // both. Digits, signs and letters without case stay as they are.
                if (c.isLetter() && c.toLower() != c.toUpper())
                    any_case += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
                else
                    any_case += c;
            }
            patterns << any_case;
        }
        filters << from_utf8(type.label) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

// The folder in which the dialog opens. A relative name counts from the current folder: "a/b.txt"
// proposed in "/home/x" gives "/home/x/a". The name is decoded as file-system bytes, not as UTF-8
// text.
QString dialog_folder(std::string_view proposed_name)
{
    const QString name =
        QFile::decodeName(QByteArray(proposed_name.data(), static_cast<qsizetype>(proposed_name.size())));
    if (name.isEmpty())
        return QDir::currentPath();
    return QFileInfo(QDir::current(), name).absolutePath();
}

QString dialog_name_box(std::string_view proposed_name)
{
    const QString name =
        QFile::decodeName(QByteArray(proposed_name.data(), static_cast<qsizetype>(proposed_name.size())));
    const QString part = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('?')))
        return {};
    return part;
}

// The cast holds because add_control gives a ScrollBarControl no other widget than a QScrollBar.
// Signals are blocked so that a change made by the program is not announced as if the user had
// made it.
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
    // Qt pulls a position outside the range to its nearest end. When both change, the range has to
    // be set first, or the position may be cut to the old limits.
    bar->setValue(position);
}

int ScrollBar::position() const { return static_cast<QScrollBar*>(widget())->value(); }
int ScrollBar::minimum() const { return static_cast<QScrollBar*>(widget())->minimum(); }
int ScrollBar::maximum() const { return static_cast<QScrollBar*>(widget())->maximum(); }

// textChanged is the signal that raises the box's _CHANGE event, so with signals blocked a text
// set by the program raises none.
void TextBox::set_text(std::string_view utf8)
{
    auto* edit = static_cast<QLineEdit*>(widget());
    const QSignalBlocker blocker(edit);
    edit->setText(from_utf8(utf8));
    // Shows the beginning of a text that is too long for the box; setText leaves the cursor, and
    // so the view, at the end.
    edit->setCursorPosition(0);
}

std::string TextBox::text() const { return static_cast<QLineEdit*>(widget())->text().toStdString(); }

// Rectangles of changed pixels, found row by row from the top: a run that
// spans the same columns as one in the row above extends it downwards, so a
// frame outline becomes its four edges rather than the box it encloses.
class ChangedRects {
public:
    // Takes one run of changed pixels, both columns included; rows must come in rising order with
    // end_row() after each. A frame over columns 5 to 40 and rows 3 to 6 gives the top edge from
    // row 3, two one-pixel columns from rows 4 and 5, and the bottom edge from row 6: four
    // rectangles.
    void add(int left, int right, int y)
    {
        for (std::size_t i = 0; i < open_.size(); ++i) {
            QRect& r = open_[i];
            if (r.left() == left && r.right() == right && r.bottom() == y - 1) {
                r.setBottom(y);
                carried_.push_back(r);
                // The extended rectangle leaves open_ by having the last one take its place. This
                // upsets the order, which does not matter here, and saves moving the rest.
                open_[i] = open_.back();
                open_.pop_back();
                return;
            }
        }
        carried_.emplace_back(QPoint(left, y), QPoint(right, y));
    }

    // Rectangles that the row just scanned did not continue are complete.
    void end_row()
    {
        done_.insert(done_.end(), open_.begin(), open_.end());
        open_.swap(carried_);
        carried_.clear();
    }

    std::vector<QRect> finish()
    {
        // Two calls are needed: the first completes what is in open_ and moves carried_ there, the
        // second completes those. With a single call, runs added since the last end_row() would be
        // lost.
        end_row();
        end_row();
        // The result is moved out, so the collector is used up after this.
        return std::move(done_);
    }

private:
    // Rectangles that reach down to the row above and have not been continued in the current row.
    std::vector<QRect> open_;
    // Rectangles that reach the current row, either extended into it or begun there. They are kept
    // apart so that a later run of the same row cannot match them.
    std::vector<QRect> carried_;
    std::vector<QRect> done_;
};

// Holds the form's state and does its work. It is a QObject because it serves as the application's
// event filter and as the receiver of the controls' signals. The order of the members matters: the
// image and the scroll bar style stand before the window, so they are still there when the widgets
// that use them are destroyed.
struct Form::Impl : QObject {
    FormDescription description;
    QImage image;
    // What the window was last asked to show, and which 64-pixel blocks of
    // each row drawing has touched since. Presenting compares only those
    // blocks, so drawing that puts back the pixels already shown (the edit
    // view copied again, a frame drawn where it was) repaints nothing.
    static constexpr int block_shift = 6;
    // Same size and format as image. Outside the touched blocks the two are equal, which is why
    // present() need not look there.
    QImage shown;
    int blocks_per_row = 0;
    std::vector<std::uint8_t> touched_blocks;
    // First and last row touched since present() last ran. A top greater than the bottom, as in 0
    // and -1, means that nothing was touched.
    int touched_top = 0;
    int touched_bottom = -1;
    // The last copies of bitmaps into the image, and which of their blocks
    // other drawing has covered since: copying the same unchanged pixels to
    // the same place again only needs to put those back (the edit view is
    // copied in every pass, and the hover frame covers a few of its blocks).
    struct CopyRecord {
        // Compared as an address and not followed. The generation is compared along with it, so
        // that a bitmap whose content has changed since does not count as the same copy.
        const Bitmap* source = nullptr;
        std::uint64_t generation = 0;
        int src_x = 0, src_y = 0, width = 0, height = 0, dst_x = 0, dst_y = 0;
        QRect area;                       // clipped destination
        int first_block = 0, blocks = 0;  // the blocks the area spans in a row
        // 1 where the block was drawn over since the copy, 0 where it still holds the copied
        // pixels.
        std::vector<std::uint8_t> drawn;  // per row of the area, per block
    };
    static constexpr std::size_t max_copy_records = 4;
    std::vector<CopyRecord> copies;
    // QWidget::setStyle does not take ownership, so one style object serves all the bars and has
    // to outlive them.
    ScrollBarStyle scroll_bar_style;
    std::unique_ptr<FormWidget> window;
    // In the order of the description. The widgets behind them are children of the window.
    std::vector<std::unique_ptr<Control>> controls;
    std::map<std::string, std::size_t> by_name;  // upper-case name -> index
    // These two sets tell the event filter which kind of widget an event is for, without a search
    // through the controls.
    std::set<QObject*> scroll_bars;
    std::set<QObject*> text_boxes;
    // The upper-case names of the events in the description; bind() accepts no others.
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
    QFont text_font = fixed_font();
    // Must stay below text_font, which its initialiser reads: members are initialised in the order
    // of their declaration.
    QFontMetrics text_metrics{text_font};

    explicit Impl(const FormDescription& d) : description(d) {}

    // An event without a handler at this moment is dropped, not kept for a later bind(). That is
    // also where the empty name ends up that event_of returns for a control without such an event.
    // The same event raised twice is queued twice.
    void raise(const std::string& event_name)
    {
        const std::string name = upper(event_name);
        if (handlers.count(name) != 0)
            queue.push_back(name);
    }

    // The declared event of a control that ends with the given suffix.
    std::string event_of(const ControlDescription& control, std::string_view suffix) const
    {
        // The suffix must be given in upper case, as only the event's name is converted. With
        // "_CHANGE", an event "Rows_Change" is found and returned as "ROWS_CHANGE". If several
        // match, the first one listed wins.
        for (const std::string& event : control.events) {
            const std::string name = upper(event);
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return name;
        }
        return {};
    }

    // Starts from global coordinates because the event may belong to a child widget, whose own
    // coordinates have another origin. Rounding down keeps a point at -0.5 outside, at -1, where
    // cutting off the fraction would put it in column 0.
    void set_pointer(QPointF global)
    {
        const QPointF local = window->mapFromGlobal(global);
        const auto clamp16 = [](double v) {
            return static_cast<std::int16_t>(std::clamp(std::floor(v), -32768.0, 32767.0));
        };
        pointer = {clamp16(local.x()), clamp16(local.y())};
    }

    // Called when the window or the application stops receiving input. Releases then go elsewhere,
    // and without this a held key or button would be reported as down until it was pressed again.
    void reset_input()
    {
        left_down = false;
        keys.release_all();
    }

    // Sees the events of all widgets of the application, dialogs included, and runs before the
    // widgets do. Returning true swallows the event; most branches just note something and return
    // false.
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
            // Qt hands a key first to the native window object and then to a widget. Recording it
            // for widgets alone leaves out that first pass.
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
            // Swallowed for scroll bars, so the wheel cannot move them and no context menu opens
            // on them.
            return scroll_bars.count(object) != 0;
        case QEvent::WindowDeactivate:
        // Sent when a modal box opens over the window: the key that was down then is likely to be
        // released in the box.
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
            // Focus events reach many widgets; just those of the text boxes become _SETFOCUS or
            // _KILLFOCUS events, and raise() drops them again if nobody has bound a handler.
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
        // While the frame has the same size as the client area, the window manager has not added
        // its borders yet, and a later Move event tries again.
        if (centred_with_frame || window->frameGeometry().size() == window->size())
            return;
        // Set before move(), because the Move event that this causes comes back here. It also
        // leaves the window alone when the user moves it later.
        centred_with_frame = true;
        if (QScreen* screen = window->screen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }

    // Returns null for a widget that is not one of the form's controls, such as the window itself
    // or a part of a dialog.
    Control* find_control(QObject* object) const
    {
        for (const auto& control : controls)
            if (control->widget() == object)
                return control.get();
        return nullptr;
    }

    // Updates the pointer and the left button for polling, and returns true for an event that its
    // widget must not see. The pointer follows our own window alone; over a dialog it keeps its
    // last value.
    bool mouse_event(QObject* object, QMouseEvent* event)
    {
        // As with keys, the native window object receives the event first; the widget's turn comes
        // afterwards.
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
            // The button counts as down just for a press on the bare client area. A child that
            // ignores a press has it passed up to the window, so the target alone does not prove
            // this; childAt tells whether a control lies under the pointer.
            if (event->button() == Qt::LeftButton && target == window.get() &&
                window->childAt(window->mapFromGlobal(event->globalPosition()).toPoint()) == nullptr)
                left_down = true;
            // Scroll bars work only with the left button.
            return scroll_bars.count(object) != 0 && event->button() != Qt::LeftButton;
        // A release clears the state wherever it happens, also over a control or in another
        // window.
        case QEvent::MouseButtonRelease:
            if (event->button() == Qt::LeftButton)
                left_down = false;
            return false;
        default:
            return false;
        }
    }

    // The order is fixed by what depends on what: the image before the window that refers to it,
    // the window before the controls that are its children, and the event filter before show(), so
    // that the Move and focus events of the opening are seen.
    void build()
    {
        // RGB32 stores one QRgb per pixel. The row pointers in the drawing code, put_pixels and
        // present() depend on that.
        image = QImage(description.client_width, description.client_height, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(0xFF000000u | palette_colour(description.background_colour)));
        // The first expose paints the whole window from the image.
        shown = image.copy();
        // A width of 650 needs 11 blocks, the last one 10 pixels wide. A width of 640 also gets 11
        // although 10 would do; the spare flag then stays 0.
        blocks_per_row = (image.width() >> block_shift) + 1;
        touched_blocks.assign(static_cast<std::size_t>(blocks_per_row) * static_cast<std::size_t>(image.height()), 0);
        window = std::make_unique<FormWidget>(image, [this] { closed = true; });
        window->setWindowTitle(from_utf8(description.caption));
        QPalette palette = window->palette();
        const QColor background = QColor::fromRgb(0xFF000000u | palette_colour(description.background_colour));
        // The controls inherit these colours as children of the window.
        for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
            palette.setColor(role, background);
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, Qt::black);
        window->setPalette(palette);
        // A click on the bare client area takes the focus back from a control.
        window->setFocusPolicy(Qt::ClickFocus);
        // Without tracking, Qt reports moves over the window just while a button is held, and the
        // polled pointer position would stand still in between.
        window->setMouseTracking(true);
        window->resize(description.client_width, description.client_height);

        for (const ControlDescription& d : description.controls)
            add_control(d);
        // Children made later lie on top, so a group box listed after its buttons would cover
        // them. Lowering the boxes once all controls exist makes the order in the description
        // irrelevant.
        for (const auto& control : controls)
            if (control->description().kind == ControlKind::GroupBox)
                control->widget()->lower();

        if (QScreen* screen = window->screen()) {
            const QRect available = screen->availableGeometry();
            window->move(available.center() - QPoint(description.client_width / 2, description.client_height / 2));
        }
        qApp->installEventFilter(this);
        window->show();
        // The window itself starts with the focus, so that no control reacts to the first keys.
        window->setFocus(Qt::OtherFocusReason);
    }

    // Makes the Qt widget for one description, connects its signals to the matching declared
    // events, and registers the control under its name. The events of a description are told apart
    // by their suffix, so the connections look the name up once and keep a copy of it.
    void add_control(const ControlDescription& d)
    {
        QWidget* widget = nullptr;
        const QString caption = from_utf8(d.caption);
        switch (d.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(caption, window.get());
            button->setAutoDefault(false);
            button->setDefault(false);
            // Reached with Tab but not by clicking, so pressing a button with the mouse leaves the
            // focus where it was.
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
            // A wide range to begin with; the program narrows it through set_range().
            bar->setRange(0, 32767);
            bar->setSingleStep(d.arrow_step);
            bar->setPageStep(d.trough_step);
            // During a drag the thumb moves but value() stays, so position() gives the old value
            // until the button is released.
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
                    // Qt emits this signal before value() takes on the new position. Because
                    // raise() just queues the name, the handler runs later, from
                    // dispatch_one_event(), and reads the new position. Calling it directly from
                    // here would give it the old one.
                    raise(event);
                    break;
                // SliderMove, the action of a drag, ends up here and raises nothing, since the
                // release signal below already stands for the drag.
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
            // Clicks and moves inside the group box go to the window beneath it, as if the frame
            // were merely painted there.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->setFocusPolicy(Qt::NoFocus);
            widget = group;
            break;
        }
        }
        widget->setGeometry(d.x, d.y, d.width, d.height);
        for (const std::string& event : d.events)
            declared_events.insert(upper(event));
        // The current size is the index this control gets when it is added below. If a name occurs
        // twice, emplace keeps the first control and the second cannot be found by name.
        by_name.emplace(upper(d.name), controls.size());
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

    // Drawing only marks what it touched; present() repaints what changed.
    void touched(int x1, int y1, int x2, int y2)
    {
        // Callers may pass a rectangle that lies partly or wholly outside the image; the corners
        // are inclusive, with x1 <= x2 and y1 <= y2.
        x1 = std::max(x1, 0);
        y1 = std::max(y1, 0);
        x2 = std::min(x2, image.width() - 1);
        y2 = std::min(y2, image.height() - 1);
        if (x1 > x2 || y1 > y2)
            return;
        // Columns 60 to 130, for example, touch blocks 0, 1 and 2: first is 60 >> 6 = 0 and count
        // is 2 - 0 + 1 = 3.
        const int first = x1 >> block_shift;
        const int count = (x2 >> block_shift) - first + 1;
        for (int y = y1; y <= y2; ++y)
            std::memset(row_blocks(y) + first, 1, static_cast<std::size_t>(count));
        touch_rows(y1, y2);
        mark_copies(x1, y1, x2, y2);
    }

    // Tells the remembered copies that pixels of their areas were drawn over.
    void mark_copies(int x1, int y1, int x2, int y2)
    {
        for (CopyRecord& copy : copies) {
            const QRect hit = copy.area.intersected(QRect(QPoint(x1, y1), QPoint(x2, y2)));
            if (hit.isEmpty())
                continue;
            // Flags are counted from the copy's own first block. For an area that starts at column
            // 100, first_block is 1; a hit on columns 130 to 200 lies in blocks 2 and 3 of the
            // image, so from is 1 and n is 2.
            const int from = (hit.left() >> block_shift) - copy.first_block;
            const int n = (hit.right() >> block_shift) - copy.first_block - from + 1;
            for (int y = hit.top(); y <= hit.bottom(); ++y)
                std::memset(copy.drawn.data() + static_cast<std::size_t>(y - copy.area.top()) * copy.blocks + from, 1,
                            static_cast<std::size_t>(n));
        }
    }

    // The flags of one row of the image; y must lie inside it, as nothing is checked here.
    std::uint8_t* row_blocks(int y) { return touched_blocks.data() + static_cast<std::size_t>(y) * blocks_per_row; }

    void touch_rows(int y1, int y2)
    {
        // The first touch after present() replaces the empty range; taking the minimum with its
        // top of 0 would make the range begin at row 0 every time.
        if (touched_top > touched_bottom) {
            touched_top = y1;
            touched_bottom = y2;
        } else {
            touched_top = std::min(touched_top, y1);
            touched_bottom = std::max(touched_bottom, y2);
        }
    }

    // Copies n pixels into row y of the image from x on (inside the image).
    // Blocks that already hold them are neither written nor marked: the edit
    // view is copied again in every pass, mostly over the same pixels.
    void put_pixels(int y, int x, const QRgb* from, int n)
    {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The usual case for a repeated copy, settled by one comparison. It takes in all four
        // bytes of a pixel, so a different top byte counts as a change too.
        if (std::memcmp(row + x, from, static_cast<std::size_t>(n) * sizeof(QRgb)) == 0)
            return;
        std::uint8_t* flags = row_blocks(y);
        const int end = x + n;
        for (int at = x; at < end;) {
            // Steps end at block borders or at the end of the span: from column 100 up to but not
            // including 200, the pieces end at 128, 192 and 200.
            const int stop = std::min(((at >> block_shift) + 1) << block_shift, end);
            const std::size_t bytes = static_cast<std::size_t>(stop - at) * sizeof(QRgb);
            if (std::memcmp(row + at, from + (at - x), bytes) != 0) {
                std::memcpy(row + at, from + (at - x), bytes);
                flags[at >> block_shift] = 1;
                // Other remembered copies under these pixels must learn that they were covered.
                // During a copy this can also mark the record of that very copy, which copy_bitmap
                // clears at its end.
                mark_copies(at, y, stop - 1, y);
            }
            at = stop;
        }
        touch_rows(y, y);
    }

    // Asks the toolkit to repaint where the image differs from what was last
    // shown, and takes those pixels as shown. Called whenever the toolkit is
    // about to run (the pause, a modal box): it paints from the image itself.
    void present()
    {
        // Nothing was touched since the last call, so there is nothing to compare.
        if (touched_top > touched_bottom)
            return;
        const int width = image.width();
        const std::size_t image_stride = static_cast<std::size_t>(image.bytesPerLine()) / sizeof(QRgb);
        const std::size_t shown_stride = static_cast<std::size_t>(shown.bytesPerLine()) / sizeof(QRgb);
        const QRgb* now_rows = reinterpret_cast<const QRgb*>(image.constBits());
        QRgb* shown_rows = reinterpret_cast<QRgb*>(shown.bits());
        const auto block_begin = [](int block) { return block << block_shift; };
        // The last block may be cut off by the right edge of the image.
        const auto block_end = [width](int block) { return std::min((block + 1) << block_shift, width); };
        ChangedRects changed;
        for (int y = touched_top; y <= touched_bottom; ++y) {
            std::uint8_t* flags = touched_blocks.data() + static_cast<std::size_t>(y) * blocks_per_row;
            const QRgb* now = now_rows + static_cast<std::size_t>(y) * image_stride;
            QRgb* was = shown_rows + static_cast<std::size_t>(y) * shown_stride;
            const auto differs = [&](int from, int to) {
                return std::memcmp(now + from, was + from, static_cast<std::size_t>(to - from) * sizeof(QRgb)) != 0;
            };
            for (int b = 0; b < blocks_per_row;) {
                if (flags[b] == 0) {
                    ++b;
                    continue;
                }
                int e = b;
                while (e + 1 < blocks_per_row && flags[e + 1] != 0)
                    ++e;
                // The flags are cleared before comparing: whatever the result, the image and the
                // shown copy are equal in these blocks when the row is finished.
                std::memset(flags + b, 0, static_cast<std::size_t>(e - b + 1));
                // Mostly nothing changed: one comparison for the whole run.
                if (differs(block_begin(b), block_end(e))) {
                    // Within the run, c to d are neighbouring blocks that all hold changes.
                    // Searching them together lets one piece cross a block border instead of being
                    // cut there.
                    for (int c = b; c <= e;) {
                        if (!differs(block_begin(c), block_end(c))) {
                            ++c;
                            continue;
                        }
                        int d = c;
                        while (d + 1 <= e && differs(block_begin(d + 1), block_end(d + 1)))
                            ++d;
                        int left = block_begin(c);
                        const int right = block_end(d) - 1;
                        // Needs no end test, because block c is known to differ and the search
                        // must meet a changed pixel in it.
                        while (now[left] == was[left])
                            ++left;
                        // Pieces of changed pixels; a longer stretch of
                        // unchanged ones (the inside of a frame) splits them.
                        constexpr int split_at = 16;
                        while (left <= right) {
                            int last = left;
                            // The scan goes on while the next change is at most 16 columns away.
                            // With changes at columns 10, 20 and 50 the first piece is 10 to 20,
                            // the scan gives up at 37, and 50 begins a piece of its own.
                            for (int x = left + 1; x <= right && x - last <= split_at; ++x)
                                if (now[x] != was[x])
                                    last = x;
                            // Unchanged pixels inside the piece are copied along, which is
                            // harmless as they are equal.
                            std::memcpy(was + left, now + left,
                                        static_cast<std::size_t>(last - left + 1) * sizeof(QRgb));
                            changed.add(left, last, y);
                            left = last + 1;
                            while (left <= right && now[left] == was[left])
                                ++left;
                        }
                        c = d + 1;
                    }
                }
                b = e + 1;
            }
            // Also called for rows without changes: rectangles that end above such a row must not
            // be continued below it.
            changed.end_row();
        }
        touched_top = 0;
        touched_bottom = -1;
        const std::vector<QRect> rects = changed.finish();
        // Many small pieces cost the toolkit more than one larger repaint.
        constexpr std::size_t most_rects = 64;
        // Above the limit, one rectangle around all of them is repainted. Its unchanged parts cost
        // some painting but look the same.
        if (rects.size() > most_rects) {
            QRect all;
            for (const QRect& r : rects)
                all |= r;
            window->update(all);
            return;
        }
        // update() just asks for a paint event, which arrives once the event loop runs; nothing is
        // painted here.
        for (const QRect& r : rects)
            window->update(r);
    }

    // Drops pixels outside the image. It does not mark what it draws, so the caller has to call
    // touched() afterwards, as line() does for its whole extent.
    void plot(int x, int y, QRgb colour)
    {
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
    }

    // Modal boxes stop the loop: whatever the pointer did meanwhile, it is
    // not held when the loop resumes.
    template <typename Run>
    auto modal(Run run)
    {
        // The box runs an event loop of its own, in which the window can be repainted, so the
        // latest drawing is handed over first.
        present();
        left_down = false;
        auto result = run();
        left_down = false;
        return result;
    }

    // Shared by the open and the save dialog. For opening, flag 1 allows a name that does not
    // exist; for saving, flag 1 leaves out the question before overwriting. Returns cancel_marker
    // when the user gives up.
    std::string file_dialog(DialogCall::Kind kind, std::string_view title, std::string_view proposed_name,
                            std::string_view filter, int flag)
    {
        if (flag != 0 && flag != 1)
            throw RuntimeError("file dialog flag must be 0 or 1, not " + std::to_string(flag));
        // Converted before the script is looked at, so a malformed filter throws in a scripted run
        // as well.
        const QStringList name_filters = qt_name_filters(filter);
        if (script.enabled) {
            script.calls.push_back(
                {kind, std::string(title), std::string(proposed_name), std::string(filter), flag, {}});
            // A script that has run out of answers behaves like a user who cancels.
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
        // ExistingFile makes the dialog refuse a name that does not exist. AnyFile is needed for
        // saving, and for opening with flag 1.
        dialog.setFileMode(open && flag == 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!open)
            dialog.setOption(QFileDialog::DontConfirmOverwrite, flag == 1);
        // With no default suffix, a name is taken as typed and gets no ending added.
        dialog.setDefaultSuffix(QString());
        const QString name_box = dialog_name_box(proposed_name);
        if (!name_box.isEmpty())
            dialog.selectFile(name_box);
        // The current folder is noted and put back if it changed while the dialog was open, so
        // that relative names used elsewhere keep their meaning.
        const QString current = QDir::currentPath();
        const int result = modal([&dialog] { return dialog.exec(); });
        if (QDir::currentPath() != current)
            QDir::setCurrent(current);
        const QStringList files = dialog.selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty())
            return cancel_marker;
        return chosen_file_bytes(files.first(), proposed_name);
    }
};

Form::Form(const FormDescription& description) : impl_(std::make_unique<Impl>(description)) { impl_->build(); }

// The filter goes first, so that events sent while the widgets are being taken down no longer
// reach it. The controls go before the window, whose destruction deletes the widgets they refer
// to.
Form::~Form()
{
    qApp->removeEventFilter(impl_.get());
    impl_->controls.clear();
    impl_->window.reset();
}

const FormDescription& Form::description() const { return impl_->description; }

// Finds a control by name, ignoring the case of ASCII letters. The reference stays good as long as
// the form exists, since controls are added while it is built and removed in its destructor.
Control& Form::control(std::string_view name)
{
    const auto it = impl_->by_name.find(upper(name));
    if (it == impl_->by_name.end())
        throw RuntimeError("no control named " + std::string(name));
    return *impl_->controls[it->second];
}

// Throws for an unknown name through control(), and here for a control of another kind; text_box()
// works the same way.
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

// A second call for the same event replaces the earlier handler. Events raised before the first
// call are lost, because raise() queues nothing without a handler, so handlers should be bound
// before the form is run.
void Form::bind(std::string_view event_name, EventHandler handler)
{
    const std::string name = upper(event_name);
    if (impl_->declared_events.count(name) == 0)
        throw RuntimeError("no event named " + std::string(event_name));
    impl_->handlers[name] = std::move(handler);
}

bool Form::event_waiting() const { return !impl_->queue.empty(); }

// Runs the handler of the oldest waiting event, or does nothing when the queue is empty. The name
// is taken out before the handler is called, so a handler may post events or dispatch further ones
// without meeting its own again.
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

// Takes the same path as an event from a control: it waits in the queue, and is dropped if nothing
// is bound to it.
void Form::post_event(std::string_view event_name) { impl_->raise(std::string(event_name)); }

// The corners may come in any order and both belong to the box: from (10, 10) to (12, 10) fills
// three pixels. What lies outside the image is cut off, and a box wholly outside draws nothing.
void Form::fill_box(float x1, float y1, float x2, float y2, int colour)
{
    const QRgb rgb = 0xFF000000u | palette_colour(colour);
    const int left = std::max(std::min(to_pixel(x1), to_pixel(x2)), 0);
    const int right = std::min(std::max(to_pixel(x1), to_pixel(x2)), impl_->image.width() - 1);
    const int top = std::max(std::min(to_pixel(y1), to_pixel(y2)), 0);
    const int bottom = std::min(std::max(to_pixel(y1), to_pixel(y2)), impl_->image.height() - 1);
    if (left > right || top > bottom)
        return;
    for (int y = top; y <= bottom; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(impl_->image.scanLine(y));
        std::fill(row + left, row + right + 1, rgb);
    }
    impl_->touched(left, top, right, bottom);
}

// Slanted lines are drawn with Bresenham's method, in whole numbers and with both ends included.
// From (0, 0) to (4, 2) the pixels are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
void Form::line(float x1, float y1, float x2, float y2, int colour)
{
    const QRgb rgb = 0xFF000000u | palette_colour(colour);
    int x = to_pixel(x1);
    int y = to_pixel(y1);
    const int xe = to_pixel(x2);
    const int ye = to_pixel(y2);
    if (x == xe || y == ye) {
        // Straight lines are boxes one pixel wide.
        fill_box(static_cast<float>(x), static_cast<float>(y), static_cast<float>(xe), static_cast<float>(ye), colour);
        return;
    }
    const int dx = std::abs(xe - x);
    // Kept negative, so that error can hold both distances in one sum: a step in x adds dy and
    // lowers it, a step in y adds dx and raises it.
    const int dy = -std::abs(ye - y);
    const int step_x = x < xe ? 1 : -1;
    const int step_y = y < ye ? 1 : -1;
    long long error = static_cast<long long>(dx) + dy;
    const int x0 = x;
    const int y0 = y;
    for (;;) {
        impl_->plot(x, y, rgb);
        if (x == xe && y == ye)
            break;
        // Both tests use the value from before the steps. When both succeed, the line moves
        // diagonally.
        const long long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += step_x;
        }
        if (twice <= dx) {
            error += dx;
            y += step_y;
        }
    }
    // Marks the whole box around the line. That is more than was drawn, but present() compares
    // pixels and repaints just those that changed.
    impl_->touched(std::min(x0, xe), std::min(y0, ye), std::max(x0, xe), std::max(y0, ye));
}

// Inverts the colours along the border, so drawing the same frame again brings back the old
// pixels, provided nothing was drawn there in between. Silver 0xC0C0C0, for example, turns into
// 0x3F3F3F and back.
void Form::xor_frame(float x1, float y1, float x2, float y2)
{
    const int left = std::min(to_pixel(x1), to_pixel(x2));
    const int right = std::max(to_pixel(x1), to_pixel(x2));
    const int top = std::min(to_pixel(y1), to_pixel(y2));
    const int bottom = std::max(to_pixel(y1), to_pixel(y2));
    QImage& image = impl_->image;
    const int width = image.width();
    const int height = image.height();
    QRgb* const pixels = reinterpret_cast<QRgb*>(image.bits());
    const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine()) / sizeof(QRgb);
    const auto invert_span = [&](int y, int from_x, int to_x) {
        if (y < 0 || y >= height)
            return;
        QRgb* row = pixels + static_cast<std::size_t>(y) * stride;
        // The mask leaves the top byte alone, so pixels stay opaque and comparable with those that
        // other calls draw.
        for (int x = std::max(from_x, 0); x <= std::min(to_x, width - 1); ++x)
            row[x] ^= 0x00FFFFFFu;
    };
    const auto invert_pixel = [&](int x, int y) {
        // Checks x alone, because the loop below keeps y between from_y and to_y, which are
        // already cut to the image.
        if (x >= 0 && x < width)
            pixels[static_cast<std::size_t>(y) * stride + x] ^= 0x00FFFFFFu;
    };
    // Each border pixel exactly once, also for boxes one pixel wide or high.
    invert_span(top, left, right);
    if (bottom != top)
        invert_span(bottom, left, right);
    // The corners belong to the top and bottom spans, so the sides begin one row below and end one
    // row above. For a box one or two rows high this range is empty.
    const int from_y = std::max(top + 1, 0);
    const int to_y = std::min(bottom - 1, height - 1);
    for (int y = from_y; y <= to_y; ++y) {
        invert_pixel(left, y);
        if (right != left)
            invert_pixel(right, y);
    }
    // The four edges, not the box: its inside is untouched.
    impl_->touched(left, top, right, top);
    impl_->touched(left, bottom, right, bottom);
    impl_->touched(left, top, left, bottom);
    impl_->touched(right, top, right, bottom);
}

void Form::text(float x, float y, std::string_view utf8, int colour)
{
    const QColor pen = QColor::fromRgb(0xFF000000u | palette_colour(colour));
    const QString string = from_utf8(utf8);
    const QFontMetrics& metrics = impl_->text_metrics;
    // y names the top of the line of text, while Qt draws from the baseline. With an ascent of 11,
    // text at y = 20 gets its baseline at 31.
    const QPoint baseline(to_pixel(x), to_pixel(y) + metrics.ascent());
    {
        // The braces end the painter before the image is used again; while it is active, the image
        // should not be written by other means.
        QPainter painter(&impl_->image);
        painter.setFont(impl_->text_font);
        painter.setPen(pen);
        painter.drawText(baseline, string);
    }
    // Glyphs can reach a little beyond their reported bounds. The two extra pixels make sure such
    // edges are compared too, and cost no repaint if they are unchanged.
    const QRect bounds = metrics.boundingRect(string).translated(baseline).adjusted(-2, -2, 2, 2);
    impl_->touched(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
}

// Copies w by h pixels of the bitmap to (dx, dy); where the source rectangle reaches beyond the
// bitmap, black is shown. A copy that equals a remembered one puts back just the blocks drawn over
// since, and any other is done in full and then remembered. A width or height of zero or less does
// nothing.
void Form::copy_bitmap(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy)
{
    const int src_x = to_pixel(sx);
    const int src_y = to_pixel(sy);
    const int width = to_pixel(w);
    const int height = to_pixel(h);
    const int dst_x = to_pixel(dx);
    const int dst_y = to_pixel(dy);
    const int bitmap_width = source.width();
    const int bitmap_height = source.height();
    if (width <= 0 || height <= 0)
        return;
    QImage& image = impl_->image;
    const QRect area = QRect(dst_x, dst_y, width, height).intersected(image.rect());
    if (area.isEmpty())
        return;

    constexpr QRgb black = 0xFF000000u;
    // Destination pixels [a, b] of row y: the part whose source lies inside
    // the bitmap is copied, the rest shows black.
    const int inside_left = dst_x - src_x;  // where source column 0 lands
    const auto copy_span = [&](int y, int a, int b) {
        const int source_row = src_y + (y - dst_y);
        const bool row_inside = source_row >= 0 && source_row < bitmap_height;
        // Example: with dst_x 100, src_x -10 and a bitmap 50 wide, source column 0 lands at 110
        // and the last one at 159. A span from 100 to 199 then gets black up to 109, pixels from
        // 110 to 159 and black from 160 on.
        const int from = row_inside ? std::max(a, inside_left) : b + 1;
        const int to = row_inside ? std::min(b, inside_left + bitmap_width - 1) : b;
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto fill_black = [&](int left, int right) {
            if (left > right)
                return;
            std::fill(row + left, row + right + 1, black);
            impl_->touched(left, y, right, y);
        };
        // A row above or below the bitmap always comes here, because from was set to b + 1; so
        // does a span that misses the bitmap sideways.
        if (from > to) {
            fill_black(a, b);
            return;
        }
        fill_black(a, from - 1);
        impl_->put_pixels(y, from, source.row(source_row) + (from - inside_left), to - from + 1);
        fill_black(to + 1, b);
    };

    auto& copies = impl_->copies;
    // The generation makes a bitmap with new content miss its old record. The positions and sizes
    // are compared before clipping, since two different copies can cover the same area of the
    // window.
    const auto same = std::find_if(copies.begin(), copies.end(), [&](const Impl::CopyRecord& c) {
        return c.source == &source && c.generation == source.generation() && c.src_x == src_x && c.src_y == src_y &&
               c.width == width && c.height == height && c.dst_x == dst_x && c.dst_y == dst_y;
    });
    if (same != copies.end()) {
        // The same pixels to the same place: only the blocks drawn over since.
        Impl::CopyRecord& copy = *same;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            std::uint8_t* drawn = copy.drawn.data() + static_cast<std::size_t>(y - area.top()) * copy.blocks;
            for (int b = 0; b < copy.blocks; ++b) {
                if (!drawn[b])
                    continue;
                drawn[b] = 0;
                // Back from block to column. The first and last block of the area may stick out of
                // it, so the span is cut to the area.
                const int block_left = (copy.first_block + b) << Impl::block_shift;
                copy_span(y, std::max(area.left(), block_left),
                          std::min(area.right(), block_left + (1 << Impl::block_shift) - 1));
            }
        }
        // Putting pixels back marks this record through mark_copies, even for the blocks just
        // cleared. Without this fill, the next identical copy would go over them again for
        // nothing.
        std::fill(copy.drawn.begin(), copy.drawn.end(), std::uint8_t{0});
        return;
    }

    for (int y = area.top(); y <= area.bottom(); ++y)
        copy_span(y, area.left(), area.right());

    // Remember this copy in place of an earlier one to the same area (or the oldest).
    auto slot = std::find_if(copies.begin(), copies.end(), [&](const Impl::CopyRecord& c) { return c.area == area; });
    if (slot == copies.end()) {
        if (copies.size() >= Impl::max_copy_records)
            copies.erase(copies.begin());
        slot = copies.insert(copies.end(), Impl::CopyRecord{});
    }
    slot->source = &source;
    slot->generation = source.generation();
    slot->src_x = src_x;
    slot->src_y = src_y;
    slot->width = width;
    slot->height = height;
    slot->dst_x = dst_x;
    slot->dst_y = dst_y;
    slot->area = area;
    slot->first_block = area.left() >> Impl::block_shift;
    // An area over columns 100 to 299 spans blocks 1 to 4, so first_block is 1 and blocks is 4.
    slot->blocks = (area.right() >> Impl::block_shift) - slot->first_block + 1;
    // Set last, after the copying above, which may itself have marked a reused record.
    slot->drawn.assign(static_cast<std::size_t>(slot->blocks) * static_cast<std::size_t>(area.height()), 0);
}

// Reads the image, not the screen, so drawing shows up here at once, before any present(). The top
// byte is removed, which makes the result comparable with palette_colour().
std::uint32_t Form::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= impl_->image.width() || y >= impl_->image.height())
        throw RuntimeError("pixel outside the window image");
    return impl_->image.pixel(x, y) & 0xFFFFFFu;
}

// The size of the image, which stays as described even if the window is resized.
int Form::client_width() const { return impl_->image.width(); }
int Form::client_height() const { return impl_->image.height(); }

// In client coordinates, and possibly negative or beyond the client size, for instance while a
// drag leaves the window.
PointerPosition Form::pointer_position() const { return impl_->pointer; }
// True while a press that began on the bare client area is held; presses on controls do not count.
bool Form::left_button_down() const { return impl_->left_down; }

bool Form::key_down(Key key) const { return impl_->keys.down(key); }
bool Form::is_active_window() const { return impl_->window->isActiveWindow(); }

// Shows the drawing and lets Qt run for the given time. Events that come in are queued and do not
// shorten the pause; their handlers wait for dispatch_one_event().
void Form::pause(int units_of_10ms)
{
    impl_->present();
    // With no time to wait, pending events are still handled once, so the window is painted and
    // the input state is kept up even in a loop that does not pause.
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
    // The cap keeps the product within an int: 1048576 units make 10485760 ms, a little under
    // three hours.
    timer.start(std::min(units_of_10ms, 1 << 20) * 10);
    loop.exec();
}

void Form::set_pause_enabled(bool enabled) { impl_->pause_enabled = enabled; }

// Stays true once the user has closed the window; the caller has to ask, as nothing here ends the
// program.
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

// Anything but a click on or choice of Yes counts as No, and so does a script without answers
// left.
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
    // Filters installed last run first, so this one takes the Esc press before the form's own
    // filter could record it. It is removed when it goes out of scope, and it affects the box
    // alone.
    qApp->installEventFilter(&ignore_escape);
    const int result = impl_->modal([&box] { return box.exec(); });
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

// A scripted run records the title and text and returns at once, so no answer is taken from the
// script.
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

// The window still belongs to the form and is gone after the form's destructor.
QWidget* Form::widget() const { return impl_->window.get(); }

}  // namespace platform
