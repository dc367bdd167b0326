#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include "platform/image/bitmap.h"
#include "platform/window/form.h"
#include "platform/window/presentation.h"
#include "support/program.h"

namespace {

// Notes what the window repaints.
class PaintLog final : public QObject {
public:
    explicit PaintLog(QWidget* window) : window_(window) { window_->installEventFilter(this); }
    ~PaintLog() override { window_->removeEventFilter(this); }
    int paints = 0;
    QRegion region;

    void clear()
    {
        paints = 0;
        region = {};
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == window_ && event->type() == QEvent::Paint) {
            ++paints;
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    QWidget* window_;
};

struct PresentationFixture : ::testing::Test {
    platform::Form form{platform::FormDescription{"FORM", "presentation", 240, 160, 14, {}}};
    platform::Bitmap sheet;

    PresentationFixture()
    {
        form.set_pause_enabled(false);
        sheet.create_blank(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                sheet.set_pixel(x, y, 0x102030u + static_cast<std::uint32_t>(x * 3 + y * 5));
        // Let the first expose paint the whole window.
        for (int i = 0; i < 3; ++i)
            form.pause(0);
    }
};

TEST_F(PresentationFixture, DrawingThatPutsBackWhatIsShownRepaintsNothing)
{
    form.copy_bitmap(sheet, 0, 0, 64, 64, 20, 20);
    form.xor_frame(30, 30, 61, 61);
    form.pause(0);

    PaintLog log(form.widget());
    // What a pass does when nothing moved: the view copied again, which wipes
    // the frame, and the frame drawn where it was.
    for (int pass = 0; pass < 3; ++pass) {
        form.copy_bitmap(sheet, 0, 0, 64, 64, 20, 20);
        form.xor_frame(30, 30, 61, 61);
        form.fill_box(100, 100, 110, 110, 14);
        form.pause(0);
    }
    EXPECT_EQ(log.paints, 0);
}

TEST_F(PresentationFixture, OnlyThePixelsThatChangedAreRepainted)
{
    PaintLog log(form.widget());
    form.xor_frame(100, 40, 131, 71);
    form.pause(0);
    ASSERT_GT(log.paints, 0);
    // The outline, not the box it encloses.
    for (const QPoint p : {QPoint(100, 40), QPoint(131, 71), QPoint(100, 55), QPoint(131, 55), QPoint(115, 40)})
        EXPECT_TRUE(log.region.contains(p)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(115, 55), QPoint(99, 40), QPoint(132, 71), QPoint(20, 20)})
        EXPECT_FALSE(log.region.contains(p)) << p.x() << "," << p.y();

    // A box filled with the colour it already has is no change.
    log.clear();
    form.fill_box(0, 0, 239, 10, 14);
    form.pause(0);
    EXPECT_EQ(log.paints, 0);

    // A pixel changed and changed back before the pause is no change either.
    form.fill_box(5, 5, 5, 5, 0);
    form.fill_box(5, 5, 5, 5, 14);
    form.pause(0);
    EXPECT_EQ(log.paints, 0);
}

TEST_F(PresentationFixture, TheWindowPaintsFromTheImageWhenUncovered)
{
    form.copy_bitmap(sheet, 0, 0, 64, 64, 20, 20);
    form.pause(0);
    form.xor_frame(25, 25, 40, 40);
    form.text(150, 100, "07", 0);
    form.pause(0);
    // Not presented yet: an expose shows it all the same.
    form.fill_box(200, 10, 210, 20, 4);

    const auto expect_shown_as_drawn = [this] {
        PaintLog log(form.widget());
        const QImage shown = form.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(log.paints, 0);
        ASSERT_EQ(shown.size(), QSize(form.client_width(), form.client_height()));
        for (int y = 0; y < form.client_height(); ++y)
            for (int x = 0; x < form.client_width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFFu) != form.pixel(x, y))
                    FAIL() << "differs at " << x << "," << y;
    };
    expect_shown_as_drawn();
    // The same copy again wipes the frame, also when nothing is drawn after it.
    form.copy_bitmap(sheet, 0, 0, 64, 64, 20, 20);
    EXPECT_EQ(form.pixel(25, 25), sheet.pixel(5, 5) & 0xFFFFFFu);
    expect_shown_as_drawn();
}

TEST(PresentationProgram, PassesThatShowTheSamePixelsRepaintNothing)
{
    test::Program program;
    program.start();
    test::activate(program.form);
    // Over edit-view chip (2, 2): the first passes draw the hover frame.
    test::send_pointer(program.form, 8 + 2 * 32 + 5, 8 + 2 * 32 + 5, false);
    program.passes(2);

    PaintLog log(program.form.widget());
    program.passes(5);
    EXPECT_EQ(log.paints, 0);

    // The pointer moves one chip: the old frame and the new one are repainted.
    test::send_pointer(program.form, 8 + 3 * 32 + 5, 8 + 2 * 32 + 5, false);
    program.passes(1);
    EXPECT_GT(log.paints, 0);
    EXPECT_TRUE(log.region.contains(QPoint(8 + 2 * 32, 8 + 2 * 32 + 10)));
    EXPECT_TRUE(log.region.contains(QPoint(8 + 4 * 32 - 1, 8 + 2 * 32 + 10)));
    EXPECT_FALSE(log.region.contains(QPoint(8 + 6 * 32, 8 + 6 * 32)));
}

// The rectangles themselves, on an image drawn by hand.
struct PresentationChanges : ::testing::Test {
    QImage image{200, 100, QImage::Format_RGB32};
    PresentationChanges() { image.fill(0xFFC0C0C0u); }
    void set(int x, int y, QRgb colour, platform::Presentation& presentation)
    {
        image.setPixel(x, y, colour);
        presentation.touch(x, y, x, y);
    }
};

TEST_F(PresentationChanges, AFrameOutlineComesBackAsItsFourEdges)
{
    platform::Presentation presentation(image);
    for (int x = 40; x <= 100; ++x) {
        set(x, 10, 0xFF000000u, presentation);
        set(x, 50, 0xFF000000u, presentation);
    }
    for (int y = 10; y <= 50; ++y) {
        set(40, y, 0xFF000000u, presentation);
        set(100, y, 0xFF000000u, presentation);
    }
    const std::vector<QRect> rects = presentation.take_changes(image);
    QRegion covered;
    for (const QRect& r : rects)
        covered += r;
    EXPECT_EQ(rects.size(), 4u);
    for (const QPoint p : {QPoint(40, 10), QPoint(100, 50), QPoint(40, 30), QPoint(100, 30), QPoint(70, 50)})
        EXPECT_TRUE(covered.contains(p)) << p.x() << "," << p.y();
    EXPECT_FALSE(covered.intersects(QRect(QPoint(41, 11), QPoint(99, 49))));
    // Taken as shown: asked again, nothing changed.
    EXPECT_TRUE(presentation.take_changes(image).empty());
}

TEST_F(PresentationChanges, TouchedButUnchangedIsNoChange)
{
    platform::Presentation presentation(image);
    presentation.touch(0, 0, 199, 99);
    set(5, 5, 0xFF000000u, presentation);
    set(5, 5, 0xFFC0C0C0u, presentation);
    EXPECT_TRUE(presentation.take_changes(image).empty());
}

TEST_F(PresentationChanges, ManyScatteredPiecesBecomeOneRectangle)
{
    platform::Presentation presentation(image);
    // One pixel per row, alternating columns far apart: no two pieces join.
    for (int y = 0; y < 100; ++y)
        set(y % 2 == 0 ? 10 : 150, y, 0xFF000000u, presentation);
    const std::vector<QRect> rects = presentation.take_changes(image);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], QRect(QPoint(10, 0), QPoint(150, 99)));
}

}  // namespace
