/*
 * Checks what the form's event handlers leave in the editor state after a button press, a scroll
 * or a file dialog. Most tests post one event and dispatch it at once through raise, without a
 * pass of the main loop, then compare pending_command and the field concerned. Several put another
 * command there first, so that a handler which leaves it alone is caught. The last test runs whole
 * passes, because it is about a command that outlives its own pass.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/window/dialogs.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

struct HandlerFixture : ::testing::Test {
    test::Program p;

    void SetUp() override { p.start(); }

    // Runs the handler as the loop's input step would.
    void raise(const char* event)
    {
        p.form.post_event(event);
        // A failed ASSERT leaves raise only: the event is not dispatched, but the calling test
        // goes on.
        ASSERT_TRUE(p.form.event_waiting());
        p.form.dispatch_one_event();
    }
};

TEST_F(HandlerFixture, ButtonsPostTheirCommands)
{
    struct Case {
        const char* event;
        const char* command;
    };
    const Case cases[] = {{"BUTTON2_ON", "NEW"},   {"BUTTON9_ON", "COP"},   {"BUTTON118_ON", "NEX"},
                          {"BUTTON119_ON", "BAK"}, {"BUTTON123_ON", "DEL"}, {"BUTTON93_ON", "END"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // A leftover value that none of the buttons post, so each handler has to replace it.
        p.state.pending_command = "6";
        raise(c.event);
        EXPECT_EQ(p.state.pending_command, c.command);
    }
    EXPECT_TRUE(p.dialogs().calls.empty());
}

TEST_F(HandlerFixture, ScrollBarsStoreTheirPosition)
{
    struct Case {
        const char* event;
        // Pointers to members let one loop serve all four bars, each case naming the bar to move
        // and the field that must follow it.
        platform::ScrollBar* editor::EditorState::*bar;
        std::int16_t editor::EditorState::*field;
        const char* command;
    };
    const Case cases[] = {
        {"HSCROLL1_CHANGE", &editor::EditorState::hscroll1, &editor::EditorState::edit_scroll_x, ""},
        {"VSCROLL1_CHANGE", &editor::EditorState::vscroll1, &editor::EditorState::edit_scroll_y, ""},
        {"HSCROLL2_CHANGE", &editor::EditorState::hscroll2, &editor::EditorState::material_scroll_x, "!"},
        {"VSCROLL2_CHANGE", &editor::EditorState::vscroll2, &editor::EditorState::material_scroll_y, "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        (p.state.*c.bar)->set_position(5);
        // The bars of the edit sheet must clear this COP, while those of the material must replace
        // it with "!".
        p.state.pending_command = "COP";
        raise(c.event);
        EXPECT_EQ(p.state.*c.field, 5);
        EXPECT_EQ(p.state.pending_command, c.command);
    }
}

TEST_F(HandlerFixture, ChosenFilePostsItsCommand)
{
    struct Case {
        const char* event;
        const char* command;
    };
    // The cases share one state, so each handler finds the command of the case before it and must
    // replace it with its own.
    for (const Case& c : {Case{"BUTTON1_ON", "RDR"}, Case{"BUTTON122_ON", "RDL"}, Case{"BUTTON89_ON", "SAV"}}) {
        SCOPED_TRACE(c.event);
        const std::string chosen = p.work_dir.file("town.bmp");
        p.dialogs().answer_file(chosen);
        raise(c.event);
        EXPECT_EQ(p.state.dialog_file_name, chosen);
        EXPECT_EQ(p.state.pending_command, c.command);
    }
}

TEST_F(HandlerFixture, CancelledDialogPostsNothing)
{
    for (const char* event : {"BUTTON1_ON", "BUTTON122_ON", "BUTTON89_ON"}) {
        SCOPED_TRACE(event);
        p.state.pending_command = "COP";
        p.dialogs().answer_cancel();
        raise(event);
        // Cancelling leaves no name at all, which is not the same as an empty one.
        EXPECT_EQ(p.state.dialog_file_name, std::optional<std::string>());
        EXPECT_EQ(p.state.pending_command, "");
    }
}

TEST_F(HandlerFixture, CancelledDialogAfterACopyPassDoesNotRepeatTheCopy)
{
    for (const char* event : {"BUTTON1_ON", "BUTTON122_ON", "BUTTON89_ON"}) {
        SCOPED_TRACE(event);
        p.form.post_event("BUTTON9_ON");
        p.pass();
        // A command stays in pending_command after the pass that ran it. A handler that returned
        // on cancel without clearing it would have the next pass copy again.
        ASSERT_EQ(p.state.pending_command, "COP");
        // The sheet is drawn on after the copy; a second copy would undo that.
        p.state.edit_bitmap.set_pixel(0, 0, 0xFF123456);
        p.dialogs().answer_cancel();
        p.form.post_event(event);
        p.pass();
        EXPECT_EQ(p.state.pending_command, "");
        EXPECT_EQ(p.state.dialog_file_name, std::optional<std::string>());
        // The mask drops the top byte, so only the colour part of 0xFF123456 is compared.
        EXPECT_EQ(p.state.edit_bitmap.pixel(0, 0) & 0xFFFFFF, 0x123456u);
    }
}

}  // namespace
