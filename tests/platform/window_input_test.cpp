#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/main_form_description.h"
#include "platform/form.h"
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

TEST_F(WindowInputFixture, LosingTheActiveWindowReleasesTheButton)
{
    test::activate(form);
    test::send_pointer(form, 100, 100, true);
    ASSERT_TRUE(form.left_button_down());
    const test::OtherWindowInFront other;
    EXPECT_FALSE(form.is_active_window());
    EXPECT_FALSE(form.left_button_down());
}

}  // namespace
