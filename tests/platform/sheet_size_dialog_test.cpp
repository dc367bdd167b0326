/*
 * Checks the rule that limits a sheet's size and the modal dialogs that ask for one. The first two
 * tests call the rule directly and compare its text, where an empty text means the size is
 * accepted. The others hand a list of steps to a TypingDriver and then call ask_size; the steps
 * run while that call is open, type into the dialog and leave what they read in locals captured by
 * reference. The driver must therefore exist before ask_size is called, and the locals are checked
 * only after it returns. The last step closes the dialog with Enter or Esc.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <optional>
#include <vector>

#include "app/main_form_description.h"
#include "platform/window/form.h"
#include "platform/window/sheet_size.h"
#include "support/modal_driver.h"
#include "support/program.h"

namespace {

using platform::SheetSize;

TEST(SheetSize, SizesPastWhatABitmapTakesAreRefusedWithTheReason)
{
    // With 32 pixel chips, 2047 chips are 65504 pixels and 2048 would be 65536, one more than a
    // side may have. The area limit of 512 x 512 chips is 16384 x 16384 pixels. A side is judged
    // before the product: 1 x 999999 is over both limits and the text names the height, while 2047
    // x 2047 passes both sides and fails on the product alone.
    const struct {
        int width, height;
        const char* refusal;
    } cases[] = {
        {1, 1, ""},
        {20, 15, ""},
        {2047, 128, ""},  // 262016 chips
        {512, 512, ""},
        {0, 15, "幅は 1 から 2047 チップまでです。"},
        {2048, 1, "幅は 1 から 2047 チップまでです。"},
        {-3, 1, "幅は 1 から 2047 チップまでです。"},
        {20, 0, "高さは 1 から 2047 チップまでです。"},
        {1, 999999, "高さは 1 から 2047 チップまでです。"},
        {513, 512, "幅と高さの積は 262144 チップ（512 x 512 チップ分）までです。"},
        {2047, 2047, "幅と高さの積は 262144 チップ（512 x 512 チップ分）までです。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(platform::sheet_size_refusal(c.width, c.height, 32), c.refusal);
    }
}

// The limits stay in pixels: in chips of another size they are other numbers.
TEST(SheetSize, TheLimitsAreInPixelsWhateverTheChipSize)
{
    // The largest side is 65535 pixels divided by the chip size, rounded down: 4095 for 16, 1365
    // for 48 and 16383 for 4. At 16 the area limit of 16384 x 16384 pixels becomes 1024 x 1024
    // chips. A chip size outside 4 to 256 is refused even for a single chip.
    const struct {
        int width, height, chip;
        const char* refusal;
    } cases[] = {
        {4095, 1, 16, ""},
        {4096, 1, 16, "幅は 1 から 4095 チップまでです。"},
        {1024, 1024, 16, ""},
        {1025, 1024, 16, "幅と高さの積は 1048576 チップ（1024 x 1024 チップ分）までです。"},
        {1, 1366, 48, "高さは 1 から 1365 チップまでです。"},
        {16383, 4, 4, ""},
        {1, 1, 3, "チップの大きさは 4 から 256 ピクセルまでです。"},
        {1, 1, 257, "チップの大きさは 4 から 256 ピクセルまでです。"},
        {1, 1, 256, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " of " << c.chip);
        EXPECT_EQ(platform::sheet_size_refusal(c.width, c.height, c.chip), c.refusal);
    }
}

// The size dialogs are typed into: each step first makes the dialog the
// active window, so that the keys reach it.
struct TypingDriver : test::ModalDriver {
    explicit TypingDriver(std::vector<Step> steps) : test::ModalDriver(std::move(steps), true) {}
};

// Members are built in the order declared, so work_dir exists before the form and outlasts it. The
// steps use the static helpers to read the dialog and send it keys.
struct SizeDialog : ::testing::Test {
    test::ScopedWorkDir work_dir;
    platform::Form form{app::main_form_description()};

    SizeDialog() { form.set_pause_enabled(false); }

    // The proposal is in chips but the current size is in pixels, as the canvas dialog's label
    // shows. The chip size is left at its default, and the dialogs then count 32 pixels a chip.
    static platform::SizeQuestion question(bool resize)
    {
        platform::SizeQuestion q;
        q.title = resize ? "キャンバスのサイズ" : "新規作成";
        q.proposed = {16, 16, 0, 0};
        q.resize = resize;
        q.current_width = 500;
        q.current_height = 512;
        return q;
    }
    // The label must exist, since the pointer is used without a test. To check that a label is
    // absent, call findChild directly.
    static QString text(QWidget* dialog, const char* name)
    {
        return dialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Found by type and not by name, so this relies on the dialog having a single button box.
    static QPushButton* ok(QWidget* dialog)
    {
        return dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }
    // Keys as the user types them, to whatever has the focus.
    static void keys(const QString& typed) { QTest::keyClicks(QApplication::focusWidget(), typed); }
    // The focus is looked up for each call, so what follows a Tab goes to the next box.
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
};

TEST_F(SizeDialog, ProposesTheSizeShowsThePixelsAndTakesTypedChipsTabAndEnter)
{
    QString title, width_pixels, height_pixels;
    bool ok_enabled = false;
    TypingDriver driver({[&](QWidget* dialog) {
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->findChild<QSpinBox*>(QStringLiteral("width"))->value(), 16);
        EXPECT_EQ(QApplication::focusWidget(), dialog->findChild<QSpinBox*>(QStringLiteral("width")));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("current")), nullptr);
        keys(QStringLiteral("20"));  // replaces the selected proposal
        key(Qt::Key_Tab);
        // The backspaces clear the proposed 16 before 15 goes in.
        keys(QStringLiteral("\b\b15"));
        // Everything is copied out before the Enter below, because the dialog's widgets need not
        // outlive its closing.
        width_pixels = text(dialog, "width_pixels");
        height_pixels = text(dialog, "height_pixels");
        ok_enabled = ok(dialog)->isEnabled();
        key(Qt::Key_Return);
    }});
    const std::optional<SheetSize> size = form.ask_size(question(false));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(title, QStringLiteral("新規作成"));
    EXPECT_EQ(width_pixels, QStringLiteral("= 640 ピクセル"));
    EXPECT_EQ(height_pixels, QStringLiteral("= 480 ピクセル"));
    EXPECT_TRUE(ok_enabled);
    // The zeros are the anchor from the proposal, handed back unchanged. A cancelled dialog gives
    // nullopt, which would fail here too.
    EXPECT_EQ(size, (SheetSize{20, 15, 0, 0}));
    // The Enter that closed the dialog belongs to it, not to the main window.
    EXPECT_FALSE(form.key_down(platform::Key::Enter));
}

TEST_F(SizeDialog, ASizeTooLargeIsRefusedInTheDialogAndEscCancels)
{
    QString refusal;
    // Each flag starts at the opposite of what is expected, so a step that never ran fails the
    // test.
    bool ok_enabled = true, refusal_shown = false, still_open = false;
    // Two steps are needed: the second gets a dialog only if the Enter in the first did not close
    // it.
    TypingDriver driver({
        [&](QWidget*) {
            keys(QStringLiteral("3000"));
            key(Qt::Key_Return);  // refused: the dialog stays
        },
        [&](QWidget* dialog) {
            still_open = true;
            refusal = text(dialog, "refusal");
            // The label can exist while hidden, so its text alone does not prove that the user
            // sees the reason.
            refusal_shown = dialog->findChild<QLabel*>(QStringLiteral("refusal"))->isVisible();
            ok_enabled = ok(dialog)->isEnabled();
            key(Qt::Key_Escape);
        },
    });
    EXPECT_EQ(form.ask_size(question(false)), std::nullopt);
    EXPECT_TRUE(driver.finished());
    EXPECT_TRUE(still_open);
    EXPECT_TRUE(refusal_shown);
    EXPECT_EQ(refusal, QStringLiteral("幅は 1 から 2047 チップまでです。"));
    EXPECT_FALSE(ok_enabled);
}

// A new sheet's dialog asks for the chip size in a third box, proposing the
// size now; the pixels beside the other boxes follow it, and a size out of
// range is refused there.
TEST_F(SizeDialog, ANewSheetTakesItsChipSizeInAThirdBox)
{
    QString proposed, width_pixels, refusal;
    bool ok_enabled = true;
    TypingDriver driver({[&](QWidget* dialog) {
        auto* chip = dialog->findChild<QSpinBox*>(QStringLiteral("chip"));
        ASSERT_NE(chip, nullptr);
        // text() includes the unit after the number, which value() would leave out.
        proposed = chip->text();
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), chip);
        // selectAll() leaves the unit out of the selection, so the typed digits replace only the
        // number.
        chip->selectAll();
        keys(QStringLiteral("300"));
        refusal = text(dialog, "refusal");
        ok_enabled = ok(dialog)->isEnabled();
        chip->selectAll();
        keys(QStringLiteral("16"));
        // The width is still the proposed 16 chips, so at 16 pixels each it comes to 256.
        width_pixels = text(dialog, "width_pixels");
        key(Qt::Key_Return);
    }});
    platform::SizeQuestion q = question(false);
    q.choose_chip = true;
    EXPECT_EQ(form.ask_size(q), (SheetSize{16, 16, 0, 0, 16}));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(proposed, QStringLiteral("32 ピクセル"));
    EXPECT_EQ(refusal, QStringLiteral("チップの大きさは 4 から 256 ピクセルまでです。"));
    EXPECT_FALSE(ok_enabled);
    EXPECT_EQ(width_pixels, QStringLiteral("= 256 ピクセル"));

    // The canvas keeps the chips it has: no such box.
    TypingDriver canvas({[&](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QSpinBox*>(QStringLiteral("chip")), nullptr);
        key(Qt::Key_Escape);
    }});
    form.ask_size(question(true));
    EXPECT_TRUE(canvas.finished());
}

TEST_F(SizeDialog, TheCanvasDialogShowsTheSizeNowAndTakesAnAnchor)
{
    QString current;
    bool top_left_first = false;
    TypingDriver driver({[&](QWidget* dialog) {
        current = text(dialog, "current");
        // Read before another anchor is clicked, to see which one the dialog starts with.
        top_left_first = dialog->findChild<QAbstractButton*>(QStringLiteral("anchor_0_0"))->isChecked();
        keys(QStringLiteral("30"));
        key(Qt::Key_Tab);
        keys(QStringLiteral("20"));
        // The two numbers in the button's name come back as the last two values of the result,
        // here 2 and 1. A click() from code leaves the keyboard focus alone.
        dialog->findChild<QAbstractButton*>(QStringLiteral("anchor_2_1"))->click();
        key(Qt::Key_Enter);
    }});
    EXPECT_EQ(form.ask_size(question(true)), (SheetSize{30, 20, 2, 1}));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(current, QStringLiteral("現在のサイズ: 500 x 512 ピクセル"));
    EXPECT_TRUE(top_left_first);
}

}  // namespace
