#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "app/main_form_description.h"
#include "platform/bitmap.h"
#include "platform/form.h"
#include "platform/runtime_error.h"
#include "support/program.h"

namespace {

using platform::ControlKind;

constexpr std::uint32_t silver = 0xC0C0C0;
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;

struct FormFixture : ::testing::Test {
    platform::Form form{app::main_form_description()};
    std::vector<std::string> ran;

    FormFixture() { form.set_pause_enabled(false); }

    QScrollBar* bar(const char* name) { return static_cast<QScrollBar*>(form.control(name).widget()); }
    QPushButton* button(const char* name) { return static_cast<QPushButton*>(form.control(name).widget()); }
    // Binds a handler that notes the event's name when it runs.
    void note(const std::string& event)
    {
        form.bind(event, [this, event](platform::Form&) { ran.push_back(event); });
    }
    std::vector<std::string> dispatch_all()
    {
        ran.clear();
        while (form.event_waiting())
            form.dispatch_one_event();
        return ran;
    }
};

TEST_F(FormFixture, TheWindowHoldsTheSixteenControlsWhereTheDescriptionPutsThem)
{
    struct Case {
        const char* name;
        ControlKind kind;
        const char* caption;
        int x, y, width, height;
    };
    const Case cases[] = {
        {"BUTTON89", ControlKind::PushButton, "保存", 128, 416, 56, 24},
        {"BUTTON93", ControlKind::PushButton, "終了", 696, 408, 96, 40},
        {"HSCROLL1", ControlKind::HorizontalScrollBar, "", 8, 360, 352, 16},
        {"VSCROLL1", ControlKind::VerticalScrollBar, "", 360, 8, 16, 352},
        {"HSCROLL2", ControlKind::HorizontalScrollBar, "", 400, 360, 352, 16},
        {"VSCROLL2", ControlKind::VerticalScrollBar, "", 752, 8, 16, 352},
        {"BUTTON118", ControlKind::PushButton, "≫", 592, 416, 32, 24},
        {"BUTTON119", ControlKind::PushButton, "≪", 512, 416, 32, 24},
        {"BUTTON1", ControlKind::PushButton, "読込", 456, 416, 56, 24},
        {"BUTTON2", ControlKind::PushButton, "新規", 16, 416, 56, 24},
        {"EDIT2", ControlKind::TextBox, "", 544, 416, 48, 24},
        {"BUTTON122", ControlKind::PushButton, "読込", 72, 416, 56, 24},
        {"BUTTON123", ControlKind::PushButton, "破棄", 624, 416, 56, 24},
        {"BUTTON9", ControlKind::PushButton, "全コピー", 184, 416, 56, 24},
        {"GROUP1", ControlKind::GroupBox, "編集", 8, 400, 240, 48},
        {"GROUP2", ControlKind::GroupBox, "素材", 448, 400, 240, 48},
    };
    QWidget* window = form.widget();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillox Ver1.01"));
    EXPECT_EQ(window->size(), QSize(798, 454));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lower = c.name;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        platform::Control& control = form.control(lower);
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
            EXPECT_TRUE(g->testAttribute(Qt::WA_TransparentForMouseEvents));
            break;
        }
        }
    }
    EXPECT_EQ(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == window, true);
}

TEST_F(FormFixture, LookupErrors)
{
    EXPECT_THROW(form.control("BUTTON4"), platform::RuntimeError);
    EXPECT_THROW(form.scroll_bar("BUTTON89"), platform::RuntimeError);
    EXPECT_THROW(form.text_box("hscroll1"), platform::RuntimeError);
    EXPECT_NO_THROW(form.scroll_bar("vScroll2"));
    EXPECT_NO_THROW(form.text_box("edit2"));
    form.text_box("EDIT2").set_text(" 1/ 3");
    EXPECT_EQ(form.text_box("EDIT2").text(), " 1/ 3");
}

TEST_F(FormFixture, ControlsKeepTheirPlaceWhenTheWindowIsResized)
{
    form.widget()->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.control("BUTTON93").widget()->geometry(), QRect(696, 408, 96, 40));
    EXPECT_EQ(form.client_width(), 798);
}

// Drawing --------------------------------------------------------------------

TEST_F(FormFixture, TheImageStartsSilverAndBoxesAndLinesIncludeBothEnds)
{
    EXPECT_EQ(form.pixel(0, 0), silver);
    EXPECT_EQ(form.pixel(797, 453), silver);
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
    };
    const Case orders[] = {
        {"top-left first", 10, 20, 13, 22},
        {"bottom-right first", 13, 22, 10, 20},
        {"top-right first", 13, 20, 10, 22},
    };
    for (const Case& c : orders) {
        SCOPED_TRACE(c.what);
        form.fill_box(0, 0, 30, 30, 14);
        form.fill_box(c.x1, c.y1, c.x2, c.y2, 15);
        EXPECT_EQ(form.pixel(10, 20), white);
        EXPECT_EQ(form.pixel(13, 22), white);
        EXPECT_EQ(form.pixel(9, 20), silver);
        EXPECT_EQ(form.pixel(14, 22), silver);
        EXPECT_EQ(form.pixel(13, 23), silver);
        EXPECT_EQ(form.pixel(10, 19), silver);
    }

    form.line(40, 5, 40, 9, 0);    // vertical, both ends
    form.line(50, 5, 46, 5, 2);    // horizontal, right to left
    form.line(60, 10, 63, 13, 4);  // diagonal
    EXPECT_EQ(form.pixel(40, 5), black);
    EXPECT_EQ(form.pixel(40, 9), black);
    EXPECT_EQ(form.pixel(40, 10), silver);
    EXPECT_EQ(form.pixel(46, 5), 0x000080u);
    EXPECT_EQ(form.pixel(50, 5), 0x000080u);
    EXPECT_EQ(form.pixel(45, 5), silver);
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(form.pixel(60 + i, 10 + i), 0x800000u) << i;
    EXPECT_EQ(form.pixel(64, 14), silver);
    EXPECT_THROW(form.fill_box(0, 0, 1, 1, 16), platform::RuntimeError);
}

TEST_F(FormFixture, PaletteColours)
{
    const std::uint32_t expected[16] = {0x000000, 0x808080, 0x000080, 0x0000FF, 0x800000, 0xFF0000, 0x800080, 0xFF00FF,
                                        0x008000, 0x00FF00, 0x008080, 0x00FFFF, 0x808000, 0xFFFF00, 0xC0C0C0, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(platform::palette_colour(i), expected[i]);
        form.fill_box(100, 100, 100, 100, i);
        EXPECT_EQ(form.pixel(100, 100), expected[i]);
    }
}

TEST_F(FormFixture, TheXorFrameDrawnTwiceRestoresTheImage)
{
    form.fill_box(100, 100, 140, 140, 15);
    form.fill_box(120, 100, 140, 140, 0);
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"box", 110, 105, 130, 125},
        {"reversed corners", 130, 125, 110, 105},
        {"one pixel wide", 115, 105, 115, 125},
        {"one pixel high", 105, 110, 135, 110},
        {"one pixel", 121, 121, 121, 121},
        {"two by two", 119, 119, 120, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int left = static_cast<int>(std::min(c.x1, c.x2));
        const int top = static_cast<int>(std::min(c.y1, c.y2));
        const std::uint32_t before = form.pixel(left, top);
        form.xor_frame(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(form.pixel(left, top), before ^ 0xFFFFFFu);
        form.xor_frame(c.x1, c.y1, c.x2, c.y2);
        for (int y = 98; y <= 142; ++y)
            for (int x = 98; x <= 142; ++x) {
                const std::uint32_t expected = (x < 100 || y < 100 || x > 140 || y > 140) ? silver
                                               : x >= 120                                 ? black
                                                                                          : white;
                ASSERT_EQ(form.pixel(x, y), expected) << x << "," << y;
            }
    }
    // The interior stays untouched.
    form.xor_frame(100, 100, 110, 110);
    EXPECT_EQ(form.pixel(100, 100), black);
    EXPECT_EQ(form.pixel(110, 105), black);
    EXPECT_EQ(form.pixel(105, 105), white);
}

TEST_F(FormFixture, PixelsOutsideTheImageAreClipped)
{
    constexpr std::uint32_t inverted_silver = silver ^ 0xFFFFFFu;
    form.fill_box(-20, -20, 2, 2, 0);
    EXPECT_EQ(form.pixel(0, 0), black);
    EXPECT_EQ(form.pixel(2, 2), black);
    EXPECT_EQ(form.pixel(3, 0), silver);
    form.line(-5, 10, 5, 10, 15);
    EXPECT_EQ(form.pixel(0, 10), white);
    EXPECT_EQ(form.pixel(5, 10), white);
    EXPECT_EQ(form.pixel(6, 10), silver);
    form.line(-10, 10, 5, 25, 15);
    EXPECT_EQ(form.pixel(0, 20), white);
    EXPECT_EQ(form.pixel(5, 25), white);
    form.xor_frame(-5, 30, 3, 38);  // its left side lies outside
    EXPECT_EQ(form.pixel(0, 30), inverted_silver);
    EXPECT_EQ(form.pixel(3, 34), inverted_silver);
    EXPECT_EQ(form.pixel(0, 38), inverted_silver);
    EXPECT_EQ(form.pixel(0, 34), silver);
    form.fill_box(790, 450, 900, 900, 0);
    form.xor_frame(795, 451, 1000, 1000);  // its right and bottom sides lie outside
    EXPECT_EQ(form.pixel(797, 451), white);
    EXPECT_EQ(form.pixel(795, 453), white);
    EXPECT_EQ(form.pixel(796, 452), black);
    EXPECT_EQ(form.pixel(797, 453), black);
    form.fill_box(-50, -50, -40, -40, 15);
    EXPECT_THROW(form.copy_bitmap(platform::Bitmap{}, 0, 0, 4, 4, 0, 0), platform::RuntimeError);
    EXPECT_THROW(form.pixel(798, 0), platform::RuntimeError);
}

TEST_F(FormFixture, ABitmapCopyShowsBlackBeyondTheBitmapsEdges)
{
    platform::Bitmap bitmap;
    bitmap.create_blank(4, 3);
    bitmap.set_pixel(0, 0, 0xFF123456u);
    bitmap.set_pixel(3, 2, 0xFF654321u);
    form.fill_box(0, 0, 40, 40, 15);
    // From (-1, -1), 6 x 5: one column and row of black before, one after.
    form.copy_bitmap(bitmap, -1, -1, 6, 5, 10, 10);
    EXPECT_EQ(form.pixel(10, 10), black);
    EXPECT_EQ(form.pixel(10, 12), black);
    EXPECT_EQ(form.pixel(12, 10), black);
    EXPECT_EQ(form.pixel(11, 11), 0x123456u);
    EXPECT_EQ(form.pixel(12, 12), white);
    EXPECT_EQ(form.pixel(14, 13), 0x654321u);
    EXPECT_EQ(form.pixel(15, 13), black);
    EXPECT_EQ(form.pixel(14, 14), black);
    EXPECT_EQ(form.pixel(16, 14), white);  // outside the 6 x 5 rectangle
    EXPECT_EQ(form.pixel(15, 15), white);
    // Entirely beyond the bitmap: black, never what was there before.
    form.copy_bitmap(bitmap, 100, 0, 3, 3, 20, 20);
    EXPECT_EQ(form.pixel(20, 20), black);
    EXPECT_EQ(form.pixel(22, 22), black);
    // Clipped at the window's edge, with the source offset kept.
    form.copy_bitmap(bitmap, 0, 0, 4, 3, -3, -2);
    EXPECT_EQ(form.pixel(0, 0), 0x654321u);
}

TEST_F(FormFixture, TwoDigitsFitTheirRulerCell)
{
    const char* labels[] = {"88", "00", "-9", "47"};
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        form.fill_box(0, 0, 60, 60, 15);
        form.fill_box(20, 20, 32, 36, 15);  // the 13 x 17 cell at (20, 20)
        form.text(20, 20, label, 0);
        int dark_inside = 0;
        for (int y = 0; y <= 60; ++y)
            for (int x = 0; x <= 60; ++x) {
                const bool inside = x >= 20 && x <= 32 && y >= 20 && y <= 36;
                const bool dark = (form.pixel(x, y) & 0xFF) < 0x80;
                if (inside)
                    dark_inside += dark;
                else
                    ASSERT_EQ(form.pixel(x, y), white) << x << "," << y;
            }
        EXPECT_GT(dark_inside, 10);
    }
}

// Scroll bars ----------------------------------------------------------------

TEST_F(FormFixture, TheProgramSetsAScrollBarWithoutAnEvent)
{
    note("HSCROLL1_CHANGE");
    platform::ScrollBar& hscroll1 = form.scroll_bar("HSCROLL1");
    hscroll1.set_range(0, 5);
    hscroll1.set_position(3);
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
        EXPECT_EQ(dispatch_all(), std::vector<std::string>{std::string(c.bar) + "_CHANGE"});
    }
}

TEST_F(FormFixture, ARealTroughClickIsCutAtTheMaximum)
{
    note("HSCROLL1_CHANGE");
    form.scroll_bar("HSCROLL1").set_range(0, 5);
    form.scroll_bar("HSCROLL1").set_position(0);
    QTest::mouseClick(bar("HSCROLL1"), Qt::LeftButton, Qt::NoModifier, QPoint(300, 8));
    EXPECT_EQ(form.scroll_bar("HSCROLL1").position(), 5);
    EXPECT_EQ(dispatch_all(), std::vector<std::string>{"HSCROLL1_CHANGE"});
    // Other buttons, the wheel and the keys do not scroll.
    QTest::mouseClick(bar("HSCROLL1"), Qt::MiddleButton, Qt::NoModifier, QPoint(20, 8));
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
    EXPECT_THROW(form.bind("BUTTON89_OFF", [](platform::Form&) {}), platform::RuntimeError);
    EXPECT_THROW(form.bind("GROUP1_ON", [](platform::Form&) {}), platform::RuntimeError);
    note("BUTTON89_ON");
    note("HSCROLL2_CHANGE");
    form.post_event("BUTTON2_ON");  // declared, no handler: dropped
    form.post_event("HSCROLL2_CHANGE");
    form.post_event("BUTTON89_ON");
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
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(form.event_waiting());
    form.dispatch_one_event();
    EXPECT_EQ(ran, std::vector<std::string>{"BUTTON93_ON"});
    EXPECT_NE(QApplication::focusWidget(), button("BUTTON93"));  // a click takes no focus
}

// Pointer --------------------------------------------------------------------

TEST_F(FormFixture, TheLeftButtonIsDownOnlyAfterAPressOnTheClientArea)
{
    test::activate(form);
    test::send_pointer(form, 100, 120, false);
    EXPECT_EQ(form.pointer_position().x, 100);
    EXPECT_EQ(form.pointer_position().y, 120);
    EXPECT_FALSE(form.left_button_down());

    test::send_pointer(form, 100, 120, true);
    EXPECT_TRUE(form.left_button_down());
    test::send_pointer(form, -30, 500, true);  // dragged outside the window
    EXPECT_EQ(form.pointer_position().x, -30);
    EXPECT_EQ(form.pointer_position().y, 500);
    EXPECT_TRUE(form.left_button_down());
    test::send_pointer(form, 150, 425, false);  // released over BUTTON89
    EXPECT_FALSE(form.left_button_down());

    // A press on the free part of a group box counts; one on a button does not.
    test::send_pointer(form, 12, 444, true);
    EXPECT_TRUE(form.left_button_down());
    test::send_pointer(form, 12, 444, false);
    test::send_pointer(form, 150, 425, true);
    EXPECT_FALSE(form.left_button_down());
    test::send_pointer(form, 150, 425, false);
    QTest::mousePress(button("BUTTON89"), Qt::LeftButton);
    EXPECT_FALSE(form.left_button_down());
    QTest::mouseRelease(button("BUTTON89"), Qt::LeftButton);
    QTest::mousePress(bar("HSCROLL1"), Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
    EXPECT_FALSE(form.left_button_down());
    QTest::mouseRelease(bar("HSCROLL1"), Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
}

TEST_F(FormFixture, LosingTheActiveWindowReleasesTheButton)
{
    test::activate(form);
    test::send_pointer(form, 100, 100, true);
    ASSERT_TRUE(form.left_button_down());
    const test::OtherWindowInFront other;
    EXPECT_FALSE(form.is_active_window());
    EXPECT_FALSE(form.left_button_down());
}

TEST_F(FormFixture, ClosingTheWindowIsNoted)
{
    EXPECT_FALSE(form.closed());
    form.widget()->close();
    EXPECT_TRUE(form.closed());
}

}  // namespace
