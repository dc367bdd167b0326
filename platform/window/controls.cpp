#include "platform/window/controls.h"

#include <QAbstractSlider>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

#include "platform/window/fonts.h"
#include "platform/window/qt_text.h"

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

// A one-line box that draws a text too long for it narrower, and past a
// point smaller too, so that the whole text shows: the box is sized for a
// few digits, and cut digits would misstate a number.
class FittingLineEdit final : public QLineEdit {
public:
    FittingLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

    void fit_text()
    {
        QFont font = proportional_font(10);
        const int room = text_room();
        const QString shown = text();
        const auto width = [&shown](const QFont& f) { return QFontMetrics(f).horizontalAdvance(shown); };
        // Narrower first, down to three fifths; then smaller as well.
        for (int stretch = 100; width(font) > room && stretch > min_stretch;) {
            stretch = std::max(min_stretch, stretch - 5);
            font.setStretch(stretch);
        }
        for (int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
             width(font) > room && size > min_pixel_size;) {
            font.setPixelSize(--size);
        }
        setFont(font);
    }

private:
    static constexpr int min_stretch = 60;
    static constexpr int min_pixel_size = 6;

    // The width the toolkit lays the text out in: the contents less the text
    // margins and its own two pixels on either side.
    int text_room() const
    {
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
        return contents.marginsRemoved(textMargins()).width() - 2 * 2;
    }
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

void ScrollBar::set_trough_step(int step)
{
    auto* bar = static_cast<QScrollBar*>(widget());
    const QSignalBlocker blocker(bar);
    bar->setPageStep(step);
}

int ScrollBar::position() const { return static_cast<QScrollBar*>(widget())->value(); }
int ScrollBar::trough_step() const { return static_cast<QScrollBar*>(widget())->pageStep(); }
int ScrollBar::minimum() const { return static_cast<QScrollBar*>(widget())->minimum(); }
int ScrollBar::maximum() const { return static_cast<QScrollBar*>(widget())->maximum(); }

void TextBox::set_text(std::string_view utf8)
{
    auto* edit = static_cast<QLineEdit*>(widget());
    const QSignalBlocker blocker(edit);
    edit->setText(from_utf8(utf8));
    static_cast<FittingLineEdit*>(edit)->fit_text();
    edit->setCursorPosition(0);
}

std::string TextBox::text() const { return static_cast<QLineEdit*>(widget())->text().toStdString(); }

void Control::set_tool_tip(std::string_view utf8) { widget_->setToolTip(from_utf8(utf8)); }

void Control::set_geometry(int x, int y, int width, int height)
{
    if (widget_->geometry() != QRect(x, y, width, height))
        widget_->setGeometry(x, y, width, height);
}

ControlMaker::ControlMaker(Raise raise)
    : raise_(std::move(raise)), scroll_bar_style_(std::make_unique<ScrollBarStyle>())
{
}

ControlMaker::~ControlMaker() = default;

std::unique_ptr<Control> ControlMaker::make(const ControlDescription& d, QWidget* window)
{
    QWidget* widget = nullptr;
    const QString caption = from_utf8(d.caption);
    const Raise& raise = raise_;
    switch (d.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(caption, window);
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
        button->setFont(proportional_font(10));
        const std::string event = declared_event(d, "_ON");
        QObject::connect(button, &QPushButton::clicked, button, [raise, event] { raise(event); });
        widget = button;
        break;
    }
    case ControlKind::HorizontalScrollBar:
    case ControlKind::VerticalScrollBar: {
        auto* bar = new QScrollBar(d.kind == ControlKind::HorizontalScrollBar ? Qt::Horizontal : Qt::Vertical, window);
        bar->setStyle(scroll_bar_style_.get());
        bar->setRange(0, 32767);
        bar->setSingleStep(d.arrow_step);
        bar->setPageStep(d.trough_step);
        bar->setTracking(false);
        bar->setFocusPolicy(Qt::TabFocus);
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
        const std::string event = declared_event(d, "_CHANGE");
        // Arrow and trough clicks raise the event even at the end of the
        // range; a drag raises it once, on release.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [raise, event](int action) {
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
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [raise, event] { raise(event); });
        widget = bar;
        break;
    }
    case ControlKind::TextBox: {
        auto* edit = new FittingLineEdit(caption, window);
        edit->setReadOnly(true);
        edit->setFrame(true);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The toolkit keeps two pixels of its own inside the frame on either
        // side; without them a position such as " 99/ 99" fits the narrow box.
        edit->setTextMargins(-2, 0, -2, 0);
        edit->setMaxLength(32767);
        edit->setFont(proportional_font(10));
        const std::string event = declared_event(d, "_CHANGE");
        QObject::connect(edit, &QLineEdit::textChanged, edit, [raise, event] { raise(event); });
        widget = edit;
        break;
    }
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(caption, window);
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
    switch (d.kind) {
    case ControlKind::HorizontalScrollBar:
    case ControlKind::VerticalScrollBar:
        return std::make_unique<ScrollBarControl>(d, widget);
    case ControlKind::TextBox:
        return std::make_unique<TextBoxControl>(d, widget);
    default:
        return std::make_unique<PlainControl>(d, widget);
    }
}

}  // namespace platform
