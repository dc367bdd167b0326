#include <gtest/gtest.h>

#include <QWidget>

#include <optional>
#include <string>

#include "editor/main_loop.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

using Kind = platform::DialogCall::Kind;
using platform::SheetSize;

// A program whose edit sheet is 20 x 15 chips.
struct SizeDialogs : ::testing::Test {
    test::Program p;

    void SetUp() override
    {
        // At 32 pixels a chip, 640 / 32 = 20 and 480 / 32 = 15. Both files are written before
        // start(), so that they are in place when the program runs.
        test::write_chip_sheet_bmp(p.work_dir.file("e.bmp"), 640, 480);
        test::write_bytes(p.work_dir.file("QLX.INI"), "END,\"" + p.work_dir.file("e.bmp") + "\"\r\n");
        p.start();
    }
};

TEST_F(SizeDialogs, ShiftAndClickOnNewOffersBothDialogsAndAPlainClickClears)
{
    const struct {
        const char* what;
        int choice;
        const char* title;  // of the size dialog, or nullptr for none
        const char* command;
    } cases[] = {
        {"a new sheet", 0, "新規作成", "NWS"},
        {"the canvas", 1, "キャンバスのサイズ", "RSZ"},
        {"nothing chosen", -1, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.dialogs().calls.clear();
        p.dialogs().choose(c.choice);
        p.dialogs().answer_size(SheetSize{30, 20, 1, 2});
        // A command is already waiting, so the last case shows that choosing nothing empties it
        // rather than leaving "6" in place.
        p.state.pending_command = "6";
        p.form.post_event("BUTTON2_ON", true);
        p.form.dispatch_one_event();
        EXPECT_EQ(p.state.pending_command, c.command);
        ASSERT_GE(p.dialogs().calls.size(), 1u);
        EXPECT_EQ(p.dialogs().calls[0].kind, Kind::Choice);
        ASSERT_EQ(p.dialogs().calls[0].items.size(), 2u);
        if (c.title == nullptr) {
            EXPECT_EQ(p.dialogs().calls.size(), 1u);
            // No size dialog opened, so the answer queued for this case is still there; left in
            // the queue, it could answer a later dialog.
            p.dialogs().size_answers.clear();
            continue;
        }
        ASSERT_EQ(p.dialogs().calls.size(), 2u);
        const platform::DialogCall& asked = p.dialogs().calls[1];
        EXPECT_EQ(asked.kind, Kind::Size);
        EXPECT_EQ(asked.title, c.title);
        EXPECT_EQ(asked.size.proposed, (SheetSize{20, 15, 0, 0}));
        EXPECT_EQ(asked.size.chip_pixels, 32);
        // Only the canvas asks where the pixels stay.
        const bool resize = std::string(c.command) == "RSZ";
        EXPECT_EQ(asked.size.resize, resize);
        // The answer was {30, 20, 1, 2}: the canvas keeps the 1 and 2, a new sheet gets 0 and 0 in
        // their place.
        EXPECT_EQ(p.state.dialog_sheet_size, (SheetSize{30, 20, resize ? 1 : 0, resize ? 2 : 0}));
    }

    // The button says how.
    EXPECT_TRUE(p.form.control("BUTTON2").widget()->toolTip().contains(QStringLiteral("Shift+クリック")));
    p.dialogs().calls.clear();
    p.form.post_event("BUTTON2_ON");
    p.form.dispatch_one_event();
    EXPECT_EQ(p.state.pending_command, "NEW");
    EXPECT_TRUE(p.dialogs().calls.empty());
}

TEST_F(SizeDialogs, CtrlNAndCtrlRAskOnceWhileHeldAndActOnTheAnswer)
{
    test::activate(p.form);
    // Answers are used in the order queued: the first is for Ctrl+N, the second for Ctrl+R.
    p.dialogs().answer_size(SheetSize{20, 15, 0, 0});
    p.dialogs().answer_size(SheetSize{30, 20, 0, 0});
    for (Qt::Key k : {Qt::Key_N, Qt::Key_R}) {
        test::send_key(p.form, Qt::Key_Control, true, Qt::ControlModifier);
        test::send_key(p.form, k, true, Qt::ControlModifier);
        // Held over five passes, the key must not ask again: two keys make two calls in all.
        p.passes(5);
        test::send_key(p.form, k, false, Qt::ControlModifier);
        test::send_key(p.form, Qt::Key_Control, false);
        p.passes(2);
    }
    ASSERT_EQ(p.dialogs().calls.size(), 2u);
    EXPECT_EQ(p.dialogs().calls[0].title, "新規作成");
    EXPECT_EQ(p.dialogs().calls[1].title, "キャンバスのサイズ");
    EXPECT_EQ(p.dialogs().calls[1].size.proposed, (SheetSize{20, 15, 0, 0}));  // the new sheet's
    // 30 chips of 32 pixels are 960, 20 are 640. Each of the two commands leaves one undo step.
    EXPECT_EQ(p.state.edit_bitmap.width(), 960);
    EXPECT_EQ(p.state.edit_bitmap.height(), 640);
    EXPECT_EQ(p.state.edit_history.undo_count(), 2u);
}

}  // namespace
