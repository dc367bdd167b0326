/*
 * Builds the program's real main window from its description and drives it as a user or the
 * program would. Input on a widget does not run a handler directly: it queues a named event, and
 * the handler runs when the test dispatches it, so tests look at the queue and at the list of
 * handlers run separately. Setting a control from code must queue nothing. Other tests compare the
 * drawn text pixel by pixel, or check sizes and what happens when the window ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/main_form_description.h"
#include "platform/runtime_error.h"
#include "platform/window/controls.h"
#include "platform/window/form.h"

namespace {

using platform::ControlKind;

struct FormFixture : ::testing::Test {
    platform::Form form{app::main_form_description()};
    std::vector<std::string> ran;

    FormFixture() { form.set_pause_enabled(false); }

    // The cast is unchecked, so the name has to be that of a scroll bar; the same holds for the
    // push buttons below.
    QScrollBar* bar(const char* name) { return static_cast<QScrollBar*>(form.control(name).widget()); }
    QPushButton* button(const char* name) { return static_cast<QPushButton*>(form.control(name).widget()); }
    // Binds a handler that notes the event's name when it runs.
    void note(const std::string& event)
    {
        // The name is copied into the handler, which is kept by the form and runs long after the
        // parameter is gone.
        form.bind(event, [this, event](platform::Form&) { ran.push_back(event); });
    }
    // Empties the queue and returns just the events handled by this call, in order, since the
    // record is cleared first. Events without a noting handler do not show up.
    std::vector<std::string> dispatch_all()
    {
        ran.clear();
        while (form.event_waiting())
            form.dispatch_one_event();
        return ran;
    }
};

// The main window's position box made again 200 pixels wide, where nothing
// cuts its text.
struct WidePositionBox {
    platform::ControlMaker maker{[](const std::string&) {}};
    // Declared before the box, so it is destroyed after it: the box's parent still exists when the
    // box goes.
    QWidget holder;
    std::unique_ptr<platform::Control> box;

    explicit WidePositionBox(platform::Form& form)
    {
        // A copy of the real box's description in which only the width differs, so that
        // differences in the drawing come from the width.
        platform::ControlDescription description = form.control("EDIT2").description();
        description.width = 200;
        // The box takes its colours from its parent, and the comparison of dark pixels needs the
        // same colours in both images.
        holder.setPalette(form.widget()->palette());
        box = maker.make(description, &holder);
    }
    void set_text(const char* text) const { dynamic_cast<platform::TextBox&>(*box).set_text(text); }
    QImage grab() const { return box->widget()->grab().toImage(); }
};

// Expects the text drawn in the narrow box to be the wide box's, inside
// margin pixels of the edges: the same glyph pixels as far as the narrow box
// reaches, and none in the wide box beyond it. Returns the glyph pixels seen.
int expect_same_text(const QImage& narrow_image, const QImage& wide_image, int margin)
{
    // Counts a pixel as text when it is darker than grey 96, which leaves out the background and
    // the paler edges of the letters.
    const auto glyph = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 96; };
    int glyph_pixels = 0;
    for (int y = margin; y < narrow_image.height() - margin; ++y) {
        // Runs across the wide image. With a narrow width of 48 and a margin of 1, columns 1 to 46
        // are compared and those from 47 on have to be free of text.
        for (int x = margin; x < wide_image.width() - margin; ++x) {
            if (x < narrow_image.width() - margin) {
                EXPECT_EQ(glyph(narrow_image, x, y), glyph(wide_image, x, y)) << x << ", " << y;
                glyph_pixels += glyph(wide_image, x, y);
            } else {
                EXPECT_FALSE(glyph(wide_image, x, y)) << "text beyond the narrow box at " << x << ", " << y;
            }
        }
    }
    // Callers demand a minimum, because two empty images would agree everywhere.
    return glyph_pixels;
}

TEST_F(FormFixture, EachControlOfTheDescriptionIsInTheWindowWhereItSays)
{
    const platform::FormDescription& description = app::main_form_description();
    // Without this an empty description would let the loop below pass with nothing checked.
    ASSERT_FALSE(description.controls.empty());
    QWidget* window = form.widget();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(description.caption));
    EXPECT_EQ(window->size(), QSize(description.client_width, description.client_height));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    for (const platform::ControlDescription& c : description.controls) {
        SCOPED_TRACE(c.name);
        // Looked up without regard to case.
        std::string lower = c.name;
        // tolower is undefined for negative values, which a plain char may hold, hence the detour
        // through unsigned char.
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        platform::Control& control = form.control(lower);
        EXPECT_EQ(control.description().name, c.name);
        EXPECT_EQ(control.description().kind, c.kind);
        QWidget* w = control.widget();
        EXPECT_EQ(w->parentWidget(), window);
        EXPECT_EQ(w->geometry(), QRect(c.x, c.y, c.width, c.height));
        EXPECT_TRUE(w->isVisible());
        const QString caption = QString::fromUtf8(c.caption);
        switch (c.kind) {
        case ControlKind::PushButton: {
            auto* b = qobject_cast<QPushButton*>(w);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->text(), caption);
            EXPECT_FALSE(b->isDefault() || b->autoDefault());
            // Focus comes by the Tab key and not by a click.
            EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
            // The group boxes lie beneath: a click at the centre reaches the button.
            EXPECT_EQ(window->childAt(w->geometry().center()), w);
            break;
        }
        case ControlKind::HorizontalScrollBar:
        case ControlKind::VerticalScrollBar: {
            auto* s = qobject_cast<QScrollBar*>(w);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->orientation(), c.kind == ControlKind::HorizontalScrollBar ? Qt::Horizontal : Qt::Vertical);
            EXPECT_EQ(s->focusPolicy(), Qt::TabFocus);
            break;
        }
        case ControlKind::TextBox: {
            auto* e = qobject_cast<QLineEdit*>(w);
            ASSERT_NE(e, nullptr);
            EXPECT_TRUE(e->isReadOnly());
            EXPECT_EQ(e->maxLength(), 32767);
            break;
        }
        case ControlKind::GroupBox: {
            auto* g = qobject_cast<QGroupBox*>(w);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->title(), caption);
            // The group boxes cover other controls, so they have to let the mouse through.
            EXPECT_TRUE(g->testAttribute(Qt::WA_TransparentForMouseEvents));
            break;
        }
        }
    }
    // No control may have the focus at the start: either nothing has it or the window itself does.
    EXPECT_EQ(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == window, true);
}

TEST_F(FormFixture, LookupErrors)
{
    // Three kinds of lookup: a name that does not exist, a name of the wrong kind, and right names
    // in another case, which work.
    EXPECT_THROW(form.control("BUTTON4"), platform::RuntimeError);
    EXPECT_THROW(form.scroll_bar("BUTTON89"), platform::RuntimeError);
    EXPECT_THROW(form.text_box("hscroll1"), platform::RuntimeError);
    EXPECT_NO_THROW(form.scroll_bar("vScroll2"));
    EXPECT_NO_THROW(form.text_box("edit2"));
    form.text_box("EDIT2").set_text(" 1/ 3");
    EXPECT_EQ(form.text_box("EDIT2").text(), " 1/ 3");
}

TEST_F(FormFixture, ThePositionBoxShowsTwoTwoDigitNumbersWhole)
{
    // The same box, but wide, shows the text as it is when nothing cuts it.
    const WidePositionBox wide(form);
    form.text_box("EDIT2").set_text(" 99/ 99");
    wide.set_text(" 99/ 99");
    const QImage narrow_image = form.control("EDIT2").widget()->grab().toImage();
    ASSERT_EQ(narrow_image.width(), 48);
    EXPECT_GT(expect_same_text(narrow_image, wide.grab(), 1), 40);
}

TEST_F(FormFixture, ThePositionBoxShowsItsWholeTextUpToFourDigitNumbers)
{
    // Drawn narrower where it must be: the text as the same font draws it in
    // a wide box, nothing cut at the right and nothing scrolled off the left.
    const WidePositionBox wide(form);
    QWidget* narrow = form.control("EDIT2").widget();
    for (const char* text : {" 0/ 0", " 100/ 100", " 999/ 9999", " 9999/ 9999"}) {
        SCOPED_TRACE(text);
        form.text_box("EDIT2").set_text(text);
        wide.set_text(text);
        // The font is copied after the text is set, because the narrow box may choose a narrower
        // font for that text. Copied earlier, it could be the font of the previous text.
        wide.box->widget()->setFont(narrow->font());
        EXPECT_GT(expect_same_text(narrow->grab().toImage(), wide.grab(), 2), 20);
    }
}

// The window grows, and its client image with it, all of it silver; it
// does not shrink below the size it opens with, so no control is cut off.
TEST_F(FormFixture, TheWindowGrowsButNeverShrinksBelowItsFirstSize)
{
    // Asks for less than the first size and is expected to stay at 798 by 454. The button checked
    // next ends at 696 + 96 = 792 and 408 + 40 = 448, so it still fits whole.
    form.widget()->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.control("BUTTON93").widget()->geometry(), QRect(696, 408, 96, 40));
    EXPECT_EQ(form.client_width(), 798);
    EXPECT_EQ(form.client_height(), 454);

    form.set_client_size(1200, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.client_width(), 1200);
    EXPECT_EQ(form.client_height(), 700);
    // The last pixel at the lower right, as counting starts at 0; it lies in the part the window
    // gained.
    EXPECT_EQ(form.pixel(1199, 699), 0xC0C0C0u);
    const platform::WindowPlacement placement = form.window_placement();
    EXPECT_EQ(placement.width, 1200);
    EXPECT_EQ(placement.height, 700);
    EXPECT_FALSE(placement.maximised);
}

// Scroll bars ----------------------------------------------------------------

TEST_F(FormFixture, TheProgramSetsAScrollBarWithoutAnEvent)
{
    note("HSCROLL1_CHANGE");
    platform::ScrollBar& hscroll1 = form.scroll_bar("HSCROLL1");
    hscroll1.set_range(0, 5);
    hscroll1.set_position(3);
    // Beyond the maximum of 5, so the position is cut to 5, still without an event.
    hscroll1.set_position(9);
    EXPECT_EQ(hscroll1.position(), 5);
    hscroll1.set_range(4, 2);  // the toolkit pins the maximum to the minimum
    EXPECT_EQ(hscroll1.minimum(), 4);
    EXPECT_EQ(hscroll1.maximum(), 4);
    form.pause(0);
    EXPECT_FALSE(form.event_waiting());
}

TEST_F(FormFixture, ArrowAndTroughStepsRaiseOneEventEachAndStopAtTheEnds)
{
    const std::string events[] = {"HSCROLL1_CHANGE", "VSCROLL1_CHANGE", "HSCROLL2_CHANGE", "VSCROLL2_CHANGE"};
    for (const std::string& e : events)
        note(e);
    struct Case {
        const char* bar;
        int maximum, start;
        QAbstractSlider::SliderAction action;
        int expected;
    };
    // The page steps can be read from the rows: HSCROLL1 goes from 0 to 14, VSCROLL1 from 20 to 6,
    // HSCROLL2 from 3 to 8 and VSCROLL2 from 3 to 10. A step that would pass an end stops there,
    // as 3 less 5 gives 0.
    const Case cases[] = {
        {"HSCROLL1", 5, 0, QAbstractSlider::SliderPageStepAdd, 5},
        {"HSCROLL1", 40, 0, QAbstractSlider::SliderPageStepAdd, 14},
        {"VSCROLL1", 40, 20, QAbstractSlider::SliderPageStepSub, 6},
        {"HSCROLL2", 40, 3, QAbstractSlider::SliderPageStepSub, 0},
        {"HSCROLL2", 40, 3, QAbstractSlider::SliderPageStepAdd, 8},
        {"VSCROLL2", 40, 3, QAbstractSlider::SliderPageStepAdd, 10},
        {"VSCROLL2", 40, 3, QAbstractSlider::SliderSingleStepAdd, 4},
        {"VSCROLL2", 40, 0, QAbstractSlider::SliderSingleStepSub, 0},
        {"HSCROLL1", 5, 5, QAbstractSlider::SliderSingleStepAdd, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bar) + " action " + std::to_string(c.action) + " from " + std::to_string(c.start));
        platform::ScrollBar& sb = form.scroll_bar(c.bar);
        sb.set_range(0, c.maximum);
        sb.set_position(c.start);
        bar(c.bar)->triggerAction(c.action);
        EXPECT_EQ(sb.position(), c.expected);
        // One event is expected even where the bar cannot move, as in the last row, which stays at
        // 5. Setting the range and position before added none.
        EXPECT_EQ(dispatch_all(), std::vector<std::string>{std::string(c.bar) + "_CHANGE"});
    }
}

TEST_F(FormFixture, ARealTroughClickIsCutAtTheMaximum)
{
    note("HSCROLL1_CHANGE");
    form.scroll_bar("HSCROLL1").set_range(0, 5);
    form.scroll_bar("HSCROLL1").set_position(0);
    // Hits the trough to the right of the thumb, which sits at the left end. A full page would
    // pass the maximum of 5, so the bar stops there.
    QTest::mouseClick(bar("HSCROLL1"), Qt::LeftButton, Qt::NoModifier, QPoint(300, 8));
    EXPECT_EQ(form.scroll_bar("HSCROLL1").position(), 5);
    EXPECT_EQ(dispatch_all(), std::vector<std::string>{"HSCROLL1_CHANGE"});
    // Other buttons, the wheel and the keys do not scroll.
    QTest::mouseClick(bar("HSCROLL1"), Qt::MiddleButton, Qt::NoModifier, QPoint(20, 8));
    // An angle of 120 is one notch of an ordinary wheel. The bar stands at its maximum, so the
    // inputs here that aim at lower values would show if they worked.
    QWheelEvent wheel(QPointF(100, 8), bar("HSCROLL1")->mapToGlobal(QPointF(100, 8)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar("HSCROLL1"), &wheel);
    QTest::keyClick(bar("HSCROLL1"), Qt::Key_Left);
    QTest::keyClick(bar("HSCROLL1"), Qt::Key_Home);
    EXPECT_EQ(form.scroll_bar("HSCROLL1").position(), 5);
    EXPECT_TRUE(dispatch_all().empty());
}

TEST_F(FormFixture, DraggingTheThumbRaisesOneEventOnRelease)
{
    note("VSCROLL2_CHANGE");
    platform::ScrollBar& vscroll2 = form.scroll_bar("VSCROLL2");
    vscroll2.set_range(0, 20);
    vscroll2.set_position(2);
    QScrollBar* widget = bar("VSCROLL2");
    // Stands for holding the thumb. While it is down the bar's slider position moves to 9 and 12,
    // but the reported position stays 2; letting go takes over 12 with a single event.
    widget->setSliderDown(true);
    widget->setSliderPosition(9);
    widget->setSliderPosition(12);
    EXPECT_EQ(vscroll2.position(), 2);
    EXPECT_FALSE(form.event_waiting());
    widget->setSliderDown(false);
    EXPECT_EQ(vscroll2.position(), 12);
    EXPECT_EQ(dispatch_all(), std::vector<std::string>{"VSCROLL2_CHANGE"});
}

// Events ---------------------------------------------------------------------

TEST_F(FormFixture, EventsWaitInOrderAndOnlyWithAHandler)
{
    // Only events that the description declares can be bound; others throw at once, so a misspelt
    // name does not become a handler that never runs.
    EXPECT_THROW(form.bind("BUTTON89_OFF", [](platform::Form&) {}), platform::RuntimeError);
    EXPECT_THROW(form.bind("GROUP1_ON", [](platform::Form&) {}), platform::RuntimeError);
    note("BUTTON89_ON");
    note("HSCROLL2_CHANGE");
    form.post_event("BUTTON2_ON");  // declared, no handler: dropped
    form.post_event("HSCROLL2_CHANGE");
    form.post_event("BUTTON89_ON");
    // The same event again while the first still waits: both are kept, not merged into one.
    form.post_event("HSCROLL2_CHANGE");
    EXPECT_TRUE(form.event_waiting());
    form.dispatch_one_event();
    EXPECT_EQ(ran, std::vector<std::string>{"HSCROLL2_CHANGE"});
    EXPECT_EQ(dispatch_all(), (std::vector<std::string>{"BUTTON89_ON", "HSCROLL2_CHANGE"}));
    EXPECT_FALSE(form.event_waiting());
}

TEST_F(FormFixture, AButtonClickQueuesItsEventAndTheHandlerRunsOnDispatch)
{
    note("BUTTON93_ON");
    QTest::mouseClick(button("BUTTON93"), Qt::LeftButton);
    // The click has only queued the event; the handler has to wait for the dispatch.
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(form.event_waiting());
    form.dispatch_one_event();
    EXPECT_EQ(ran, std::vector<std::string>{"BUTTON93_ON"});
    EXPECT_NE(QApplication::focusWidget(), button("BUTTON93"));  // a click takes no focus
}

TEST_F(FormFixture, ClosingTheWindowIsNoted)
{
    EXPECT_FALSE(form.closed());
    form.widget()->close();
    EXPECT_TRUE(form.closed());
}

// The progress bar is one of the window's children: the window's end must be
// its only end, shown or hidden when the form goes.
TEST(Form, AFormThatShowedProgressEndsOnce)
{
    for (const bool hidden_again : {false, true}) {
        SCOPED_TRACE(hidden_again ? "hidden" : "shown");
        // Held by pointer so that the test decides when the form ends, while it is still watching
        // the bar.
        auto form = std::make_unique<platform::Form>(app::main_form_description());
        form->show_progress(256, 418, 440, 441, "saving", 40);
        QProgressBar* bar = form->widget()->findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        if (hidden_again)
            form->hide_progress();
        int ended = 0;
        // The counter is captured by reference, so it has to outlive the bar; the form is ended
        // within the same turn of the loop.
        QObject::connect(bar, &QObject::destroyed, [&ended] { ++ended; });
        form.reset();
        EXPECT_EQ(ended, 1);
    }
}

}  // namespace
