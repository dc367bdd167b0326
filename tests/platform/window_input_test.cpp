#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "app/main_form_description.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

struct WindowInputFixture : ::testing::Test {
    platform::Form form{app::main_form_description()};

    WindowInputFixture() { form.set_pause_enabled(false); }

    QScrollBar* bar(const char* name) { return static_cast<QScrollBar*>(form.control(name).widget()); }
    QPushButton* button(const char* name) { return static_cast<QPushButton*>(form.control(name).widget()); }
};

TEST_F(WindowInputFixture, TheLeftButtonIsDownOnlyAfterAPressOnTheClientArea)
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

// The events a pass would answer are counted: input, but not a move with
// the buttons up inside the still area, a paint or the pause's own ticks.
TEST_F(WindowInputFixture, OnlyEventsAPassWouldAnswerAreCounted)
{
    test::activate(form);
    test::send_pointer(form, 100, 120, false);
    form.set_still_area(96, 96, 127, 127);
    QApplication::processEvents();
    std::uint64_t seen = form.events_seen();
    test::send_pointer(form, 110, 100, false);
    form.widget()->repaint();
    form.set_pause_enabled(true);
    form.pause(3);
    form.set_pause_enabled(false);
    EXPECT_EQ(form.events_seen(), seen);
    EXPECT_EQ(form.pointer_position().x, 110);

    const auto counted = [&](auto&& input) {
        input();
        const bool more = form.events_seen() > seen;
        seen = form.events_seen();
        return more;
    };
    EXPECT_TRUE(counted([&] { test::send_pointer(form, 130, 100, false); }));  // out of the area
    EXPECT_TRUE(counted([&] { test::send_pointer(form, 110, 100, true); }));   // a press
    EXPECT_TRUE(counted([&] { test::send_pointer(form, 112, 100, true); }));   // a move with it held
    EXPECT_TRUE(counted([&] { test::send_pointer(form, 112, 100, false); }));
    EXPECT_TRUE(counted([&] { test::send_key(form, Qt::Key_Shift, true); }));
    EXPECT_TRUE(counted([&] { test::send_key(form, Qt::Key_Shift, false); }));
    form.set_still_area(0, 0, -1, -1);
    EXPECT_TRUE(counted([&] { test::send_pointer(form, 113, 100, false); }));
}

TEST_F(WindowInputFixture, TheRightButtonCountsOnTheClientAreaOnlyAndApartFromTheLeft)
{
    test::activate(form);
    test::send_right_pointer(form, 100, 120, true);
    EXPECT_TRUE(form.right_button_down());
    EXPECT_FALSE(form.left_button_down());
    test::send_right_pointer(form, -30, 500, true);  // dragged outside the window
    EXPECT_EQ(form.pointer_position().x, -30);
    EXPECT_TRUE(form.right_button_down());
    test::send_right_pointer(form, 100, 120, false);
    EXPECT_FALSE(form.right_button_down());
    // A left-button move does not hold it down either.
    test::send_pointer(form, 100, 120, false);
    EXPECT_FALSE(form.right_button_down());

    QTest::mousePress(button("BUTTON89"), Qt::RightButton);
    EXPECT_FALSE(form.right_button_down());
    QTest::mouseRelease(button("BUTTON89"), Qt::RightButton);
    QTest::mousePress(bar("HSCROLL1"), Qt::RightButton, Qt::NoModifier, QPoint(100, 8));
    EXPECT_FALSE(form.right_button_down());
    QTest::mouseRelease(bar("HSCROLL1"), Qt::RightButton, Qt::NoModifier, QPoint(100, 8));

    // Losing the window lets go of it.
    test::send_right_pointer(form, 100, 120, true);
    const test::OtherWindowInFront other;
    EXPECT_FALSE(form.right_button_down());
}

TEST_F(WindowInputFixture, LosingTheActiveWindowReleasesTheButton)
{
    test::activate(form);
    test::send_pointer(form, 100, 100, true);
    ASSERT_TRUE(form.left_button_down());
    const test::OtherWindowInFront other;
    EXPECT_FALSE(form.is_active_window());
    EXPECT_FALSE(form.left_button_down());
}

TEST_F(WindowInputFixture, AClickWithinOnePauseIsDownForThatPassThenUp)
{
    test::activate(form);
    test::send_pointer(form, 100, 120, false);
    form.pause(0);
    EXPECT_TRUE(form.take_left_stroke().empty());

    // Down and up while the program paused: down for every question until
    // the next pause, with the place where it went down.
    test::post_pointer(form, 200, 90, QEvent::MouseButtonPress);
    test::post_pointer(form, 200, 90, QEvent::MouseButtonRelease);
    form.pause(0);
    EXPECT_TRUE(form.left_button_down());
    EXPECT_TRUE(form.left_button_down());
    const std::vector<platform::StrokePoint> tap = form.take_left_stroke();
    ASSERT_EQ(tap.size(), 1u);
    EXPECT_TRUE(tap[0].press);
    EXPECT_EQ(tap[0].at.x, 200);
    EXPECT_EQ(tap[0].at.y, 90);
    form.pause(0);
    EXPECT_FALSE(form.left_button_down());
    EXPECT_TRUE(form.take_left_stroke().empty());

    // A press seen down before its release is up at once, as before.
    test::post_pointer(form, 200, 90, QEvent::MouseButtonPress);
    form.pause(0);
    EXPECT_TRUE(form.left_button_down());
    EXPECT_EQ(form.take_left_stroke().size(), 1u);
    test::post_pointer(form, 210, 90, QEvent::MouseMove, true);
    form.pause(0);
    EXPECT_TRUE(form.left_button_down());
    const std::vector<platform::StrokePoint> moved = form.take_left_stroke();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FALSE(moved[0].press) << "held since an earlier pause";
    EXPECT_EQ(moved[0].at.x, 210);
    test::post_pointer(form, 210, 90, QEvent::MouseButtonRelease);
    form.pause(0);
    EXPECT_FALSE(form.left_button_down());

    // A tap that no pass asked about before the next pause is still reported.
    test::post_pointer(form, 200, 90, QEvent::MouseButtonPress);
    test::post_pointer(form, 200, 90, QEvent::MouseButtonRelease);
    form.pause(0);
    form.pause(0);
    EXPECT_TRUE(form.left_button_down());
}

TEST_F(WindowInputFixture, TheStrokeIsEveryPlaceReportedWhileTheButtonIsHeld)
{
    test::activate(form);
    form.take_left_stroke();
    test::send_pointer(form, 50, 60, false);  // a move with the button up is no part of it
    test::send_pointer(form, 100, 120, true);
    test::send_pointer(form, 140, 120, true);
    test::send_pointer(form, -30, 500, true);  // outside the window, still held
    test::send_pointer(form, 20, 20, false);
    test::send_pointer(form, 30, 30, false);
    test::send_pointer(form, 40, 40, true);  // a second stroke
    test::send_pointer(form, 40, 40, false);
    test::send_pointer(form, 150, 425, true);  // a press on a button is none
    test::send_pointer(form, 160, 425, true);
    test::send_pointer(form, 160, 425, false);
    struct Expected {
        int x, y;
        bool press;
    };
    // A release comes after a move to its place, which is held still.
    const Expected expected[] = {{100, 120, true}, {140, 120, false}, {-30, 500, false},
                                 {20, 20, false},  {40, 40, true},    {40, 40, false}};
    const std::vector<platform::StrokePoint> stroke = form.take_left_stroke();
    ASSERT_EQ(stroke.size(), std::size(expected));
    for (std::size_t i = 0; i < stroke.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stroke[i].at.x, expected[i].x);
        EXPECT_EQ(stroke[i].at.y, expected[i].y);
        EXPECT_EQ(stroke[i].press, expected[i].press);
    }
    EXPECT_TRUE(form.take_left_stroke().empty()) << "handed out once";
}

// A server that fell behind merged the moves around a turn into one: the
// stroke takes the places in between from the motion history, in order, so
// that it goes around the turn. A history without the jump's two ends adds
// nothing, and neither does a move of a pixel.
TEST_F(WindowInputFixture, MovesTheServerMergedComeBackFromItsHistory)
{
    test::activate(form);
    form.take_left_stroke();
    std::vector<platform::MotionPlace> history;
    form.set_motion_history([&history](std::uint64_t, std::uint64_t) { return history; });
    const auto places = [&] {
        std::vector<std::pair<int, int>> at;
        for (const platform::StrokePoint& point : form.take_left_stroke())
            at.emplace_back(point.at.x, point.at.y);
        return at;
    };
    using Places = std::vector<std::pair<int, int>>;

    // Down the left column past two chips, then along the row: the press, then one merged move.
    history = {{1, {30, 50}}, {1, {24, 56}}, {2, {24, 88}}, {3, {24, 120}}, {4, {56, 120}}};
    test::send_pointer(form, 24, 56, true);
    test::send_pointer(form, 56, 120, true);
    EXPECT_EQ(places(), (Places{{24, 56}, {24, 88}, {24, 120}, {56, 120}}));

    // The same place twice: the places after its last visit before the jump's end.
    history = {{5, {56, 120}}, {6, {90, 120}}, {7, {56, 120}}, {8, {56, 150}}, {9, {100, 150}}};
    test::send_pointer(form, 100, 150, true);
    EXPECT_EQ(places(), (Places{{56, 150}, {100, 150}}));

    history = {{10, {300, 300}}};
    test::send_pointer(form, 140, 150, true);
    test::send_pointer(form, 141, 151, true);
    EXPECT_EQ(places(), (Places{{140, 150}, {141, 151}}));
    test::send_pointer(form, 141, 151, false);
}

// The pause ends early only for what the stroke needs shown at once.
TEST(Pause, EndsEarlyForAPressOrAHeldMoveButNotForAPlainMove)
{
    platform::Form form{app::main_form_description()};
    test::activate(form);
    struct Case {
        const char* what;
        QEvent::Type type;
        bool held;
        bool early;
    };
    const Case cases[] = {
        {"a move with the button up", QEvent::MouseMove, false, false},
        {"a press", QEvent::MouseButtonPress, false, true},
        {"a move with the button held", QEvent::MouseMove, true, true},
        {"the release", QEvent::MouseButtonRelease, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Short when nothing ends it early, long enough to tell when it does.
        form.begin_pause(c.early ? 200 : 3);
        test::post_pointer(form, 100, 100, c.type, c.held);
        EXPECT_EQ(form.wait_in_pause(), c.early);
        form.begin_pause(0);
        EXPECT_FALSE(form.wait_in_pause());
    }
}

TEST_F(WindowInputFixture, LeavingTheWindowWithTheButtonUpIsOutsideBothViews)
{
    test::activate(form);
    QEvent leave(QEvent::Leave);
    test::send_pointer(form, 20, 300, true);
    QApplication::sendEvent(form.widget(), &leave);
    EXPECT_EQ(form.pointer_position().x, 20) << "held, the button keeps the pointer's place";
    EXPECT_EQ(form.pointer_position().y, 300);
    test::send_pointer(form, 20, 300, false);
    QApplication::sendEvent(form.widget(), &leave);
    EXPECT_LT(form.pointer_position().x, 8);
    EXPECT_LT(form.pointer_position().y, 8);
}

}  // namespace
