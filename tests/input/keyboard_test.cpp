#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "editor/sheet_commands.h"
#include "editor/unsaved_changes.h"
#include "input/keyboard.h"
#include "platform/image/bitmap.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

using platform::Answer;
using Kind = platform::DialogCall::Kind;

struct Held {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct KeyboardFixture : ::testing::Test {
    test::Program p;

    void SetUp() override
    {
        p.start();
        test::activate(p.form);
        ASSERT_TRUE(p.form.is_active_window());
    }

    void hold(const std::vector<Held>& keys, bool down)
    {
        for (const Held& k : keys)
            test::send_key(p.form, k.key, down, k.modifiers);
    }

    int questions()
    {
        int n = 0;
        for (const auto& call : p.form.dialog_script().calls)
            n += call.kind == Kind::YesNo;
        return n;
    }
};

TEST_F(KeyboardFixture, LastKeyDownInTableOrderWins)
{
    struct Case {
        const char* what;
        std::vector<Held> keys;
        const char* code;
    };
    const Case cases[] = {
        {"no key", {}, ""},
        {"Right and Left", {{Qt::Key_Right}, {Qt::Key_Left}}, "6"},
        {"Down and Page Up", {{Qt::Key_Down}, {Qt::Key_PageUp}}, "7"},
        {"Left and W", {{Qt::Key_Left}, {Qt::Key_W}}, "W"},
        {"Ctrl alone", {{Qt::Key_Control, Qt::ControlModifier}}, "4"},
        {"Keypad 6 and X", {{Qt::Key_6, Qt::KeypadModifier}, {Qt::Key_X}}, "X"},
        {"Keypad 8", {{Qt::Key_8, Qt::KeypadModifier}}, "W"},
        {"End and Home", {{Qt::Key_End}, {Qt::Key_Home}}, "0"},
        {"Z, Y, S and Shift without Ctrl",
         {{Qt::Key_Z}, {Qt::Key_Y}, {Qt::Key_S}, {Qt::Key_Shift, Qt::ShiftModifier}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.state.pending_command = "NEX";  // left from a previous pass
        hold(c.keys, true);
        input::poll_keyboard(p.state);
        EXPECT_EQ(p.state.pending_command, c.code);
        hold(c.keys, false);
    }
    EXPECT_EQ(questions(), 0);
}

TEST_F(KeyboardFixture, InactiveWindowReadsNoKey)
{
    const test::OtherWindowInFront other;
    ASSERT_FALSE(p.form.is_active_window());
    // Pressed while another window is in front: the key state has it, the poll must not read it.
    test::send_key(p.form, Qt::Key_Right, true);
    ASSERT_TRUE(p.form.key_down(platform::Key::Right));

    p.state.pending_command = "6";
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "");
}

TEST_F(KeyboardFixture, EscAsksAtOnceAndEndsThePoll)
{
    struct Case {
        const char* what;
        Held with;
        Answer answer;
        const char* code;
    };
    const Case cases[] = {
        {"with Up, declined", {Qt::Key_Up}, Answer::No, "8"},
        {"with X, declined: X is not read", {Qt::Key_X}, Answer::No, ""},
        {"with X, confirmed", {Qt::Key_X}, Answer::Yes, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.dialogs().calls.clear();
        hold({{Qt::Key_Escape}, c.with}, true);
        p.dialogs().answer(c.answer);
        input::poll_keyboard(p.state);
        EXPECT_EQ(p.state.pending_command, c.code);
        EXPECT_EQ(questions(), 1);
        hold({{Qt::Key_Escape}, c.with}, false);
    }
}

TEST_F(KeyboardFixture, EscStillHeldAfterADeclineAsksAgain)
{
    test::send_key(p.form, Qt::Key_Escape, true);
    p.dialogs().answer(Answer::No);
    p.dialogs().answer(Answer::No);
    input::poll_keyboard(p.state);
    test::activate(p.form);
    input::poll_keyboard(p.state);
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(p.state.pending_command, "");
}

TEST_F(KeyboardFixture, AKeyTappedDuringOnePauseActsOnce)
{
    struct Case {
        const char* what;
        Qt::Key key;
        const std::int16_t& scroll;
    };
    const Case cases[] = {
        {"D moves the material view", Qt::Key_D, p.state.material_scroll_x},
        {"Down moves the edit view", Qt::Key_Down, p.state.edit_scroll_y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = c.scroll;
        test::post_key(p.form, c.key, true);
        test::post_key(p.form, c.key, false);
        p.passes(5);
        EXPECT_EQ(c.scroll, before + 1);
    }
    // A tapped Esc asks once.
    test::post_key(p.form, Qt::Key_Escape, true);
    test::post_key(p.form, Qt::Key_Escape, false);
    p.passes(5);
    EXPECT_EQ(questions(), 1);
}

TEST_F(KeyboardFixture, StampKeysActOncePerPressAndWinOverTheTable)
{
    struct Case {
        const char* what;
        std::vector<Held> keys;
        const char* code;
        const char* still_held;  // at the next poll
    };
    const Case cases[] = {
        {"H", {{Qt::Key_H}}, "FLH", ""},
        {"V", {{Qt::Key_V}}, "FLV", ""},
        {"R", {{Qt::Key_R}}, "RCW", ""},
        {"Shift+R", {{Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_R, Qt::ShiftModifier}}, "RCC", ""},
        {"H with an arrow held", {{Qt::Key_Left}, {Qt::Key_H}}, "FLH", "4"},
        {"H with Ctrl", {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_H, Qt::ControlModifier}}, "4", "4"},
        // Ctrl+R is the canvas size's chord, not a turn.
        {"R with Ctrl", {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_R, Qt::ControlModifier}}, "KRS", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hold(c.keys, true);
        input::poll_keyboard(p.state);
        EXPECT_EQ(p.state.pending_command, c.code);
        // Still held: the turn does not repeat, the table's keys do.
        input::poll_keyboard(p.state);
        EXPECT_EQ(p.state.pending_command, c.still_held);
        hold(c.keys, false);
        input::poll_keyboard(p.state);
    }

    // Two pressed at once: one now, the other at the next poll.
    hold({{Qt::Key_H}, {Qt::Key_V}}, true);
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "FLH");
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "FLV");
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "");
    hold({{Qt::Key_H}, {Qt::Key_V}}, false);

    // Held with Ctrl, R makes no turn when Ctrl goes up first.
    hold({{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_R, Qt::ControlModifier}}, true);
    input::poll_keyboard(p.state);
    test::send_key(p.form, Qt::Key_Control, false);
    input::poll_keyboard(p.state);
    EXPECT_EQ(p.state.pending_command, "");
    test::send_key(p.form, Qt::Key_R, false);
}

TEST(CtrlChords, ActOnceAndLeaveTheEditViewWhereItWasWhenCtrlWentDown)
{
    test::Program p;
    test::write_chip_sheet_bmp(p.work_dir.file("e.bmp"), 1024, 1024);
    test::write_bytes(p.work_dir.file("QLX.INI"), "END,\"" + p.work_dir.file("e.bmp") + "\"\r\n");
    p.start();
    test::activate(p.form);
    // Two steps to take back and forth.
    for (const char* code : {"NEW", "COP"}) {
        p.state.pending_command = code;
        editor::dispatch_command(p.state);
    }
    p.dialogs().answer_file(p.work_dir.file("saved.bmp"));

    const auto ctrl = Qt::ControlModifier;
    const auto ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char* what;
        std::vector<Held> chord;
        std::size_t undo_count;  // after the chord
    };
    const Case cases[] = {
        {"Ctrl+Z undoes", {{Qt::Key_Z, ctrl}}, 1},
        {"Ctrl+Shift+Z redoes", {{Qt::Key_Shift, ctrl_shift}, {Qt::Key_Z, ctrl_shift}}, 2},
        {"Ctrl+Z again", {{Qt::Key_Z, ctrl}}, 1},
        {"Ctrl+Y redoes", {{Qt::Key_Y, ctrl}}, 2},
        {"Ctrl+Shift+S saves under a new name", {{Qt::Key_Shift, ctrl_shift}, {Qt::Key_S, ctrl_shift}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.state.edit_scroll_x = 10;
        // Ctrl alone scrolls left one chip per pass.
        test::send_key(p.form, Qt::Key_Control, true, ctrl);
        p.passes(3);
        EXPECT_EQ(p.state.edit_scroll_x, 7);
        // The chord: back to 10 at once, and there while Ctrl stays down.
        for (const Held& k : c.chord)
            test::send_key(p.form, k.key, true, k.modifiers);
        p.pass();
        EXPECT_EQ(p.state.edit_scroll_x, 10);
        EXPECT_EQ(p.state.hscroll1->position(), 10);
        EXPECT_EQ(p.form.pixel(8 + 5, 8 + 5), p.state.edit_bitmap.pixel(320 + 5, 5) & 0xFFFFFFu);
        p.passes(3);
        for (const Held& k : c.chord)
            test::send_key(p.form, k.key, false, k.modifiers);
        p.passes(3);
        EXPECT_EQ(p.state.edit_scroll_x, 10);
        // Acted once, however long held.
        EXPECT_EQ(p.state.edit_history.undo_count(), c.undo_count);
        // Released and pressed again, Ctrl scrolls again.
        test::send_key(p.form, Qt::Key_Control, false);
        p.pass();
        test::send_key(p.form, Qt::Key_Control, true, ctrl);
        p.pass();
        EXPECT_EQ(p.state.edit_scroll_x, 9);
        test::send_key(p.form, Qt::Key_Control, false);
        p.pass();
    }
    // Ctrl+Shift+S asked for the name as the save button does, once, and
    // saved under it.
    editor::finish_saves(p.state);
    ASSERT_EQ(p.dialogs().calls.size(), 1u);
    EXPECT_EQ(p.dialogs().calls[0].kind, Kind::SaveFile);
    EXPECT_EQ(p.dialogs().calls[0].title, "編集ファイルの保存");
    EXPECT_EQ(p.dialogs().calls[0].proposed_name, "e.bmp");
    EXPECT_EQ(p.state.edit_file_name, p.work_dir.file("saved.bmp"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(p.work_dir.file("saved.bmp"))));
}

// A macro key types a whole chord within a millisecond, faster than the
// keys are polled: each chord still acts once, in the order typed.
TEST(CtrlChords, TypedWithinOnePassActOnceEachInOrder)
{
    test::Program p;
    p.start();
    test::activate(p.form);
    for (const char* code : {"NEW", "COP"}) {
        p.state.pending_command = code;
        editor::dispatch_command(p.state);
    }
    const auto chord = [&p](Qt::Key key) {
        for (const Qt::Key k : {Qt::Key_Control, key})
            test::post_key(p.form, k, true);
        for (const Qt::Key k : {key, Qt::Key_Control})
            test::post_key(p.form, k, false);
    };
    // Two undos in one pause.
    chord(Qt::Key_Z);
    chord(Qt::Key_Z);
    p.passes(6);
    EXPECT_EQ(p.state.edit_history.undo_count(), 0u);
    // Redo, redo, undo: 1, 2, 1; in any other order it ends elsewhere.
    chord(Qt::Key_Y);
    chord(Qt::Key_Y);
    chord(Qt::Key_Z);
    p.passes(6);
    EXPECT_EQ(p.state.edit_history.undo_count(), 1u);
    // Ctrl seen down by a poll, then the letter and Ctrl's release within
    // the next pause.
    test::post_key(p.form, Qt::Key_Control, true);
    p.pass();
    test::post_key(p.form, Qt::Key_Z, true);
    test::post_key(p.form, Qt::Key_Z, false);
    test::post_key(p.form, Qt::Key_Control, false);
    p.passes(6);
    EXPECT_EQ(p.state.edit_history.undo_count(), 0u);
    // A chord only counts with Ctrl down.
    test::post_key(p.form, Qt::Key_Y, true);
    test::post_key(p.form, Qt::Key_Y, false);
    p.passes(6);
    EXPECT_EQ(p.state.edit_history.undo_count(), 0u);
}

}  // namespace

namespace {

void press_ctrl_s(test::Program& p, bool shift)
{
    const auto mods = shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    test::send_key(p.form, Qt::Key_Control, true, mods);
    if (shift)
        test::send_key(p.form, Qt::Key_Shift, true, mods);
    test::send_key(p.form, Qt::Key_S, true, mods);
    p.passes(2);
    test::send_key(p.form, Qt::Key_S, false, mods);
    if (shift)
        test::send_key(p.form, Qt::Key_Shift, false);
    test::send_key(p.form, Qt::Key_Control, false);
    p.pass();
    editor::finish_saves(p.state);  // the save runs in its own thread
}

// Ctrl+S writes the edit file at once where replacing it loses nothing: the
// sheet came from it, or no file has its name. Elsewhere it asks as the save
// button does, and so does Ctrl+Shift+S always.
TEST(CtrlS, SavesUnderTheEditFilesNameAtOnceOrAsksForOne)
{
    struct Case {
        const char* what;
        const char* edit_file;  // in the work folder; empty for none
        const char* content;    // the file before the start; nullptr: a chip sheet, "": none
        bool shift;
        bool asks;
        const char* magic;  // of the file afterwards
    };
    const Case cases[] = {
        {"a sheet loaded from its file", "e.bmp", nullptr, false, false, "BM"},
        {"a name with no file yet, ending in .png", "new.PNG", "", false, false, "\x89PNG"},
        {"a name with no file yet, no suffix", "plain", "", false, false, "BM"},
        {"a file that could not be loaded", "notes.bmp", "notes", false, true, "notes"},
        {"no name", "", "", false, true, ""},
        {"Ctrl+Shift+S", "e.bmp", nullptr, true, true, "BM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Program p;
        const std::string path = *c.edit_file ? p.work_dir.file(c.edit_file) : "";
        if (c.content == nullptr)
            test::write_chip_sheet_bmp(path, 64, 64);
        else if (*c.content)
            test::write_bytes(path, c.content);
        test::write_bytes(p.work_dir.file("QLX.INI"), path.empty() ? "END\r\n" : "END,\"" + path + "\"\r\n");
        p.start();
        test::activate(p.form);
        p.dispatch("NEW");
        const bool existed = c.content == nullptr || *c.content;
        const std::string before = existed ? test::read_bytes(path) : "";

        press_ctrl_s(p, c.shift);
        const auto& calls = p.dialogs().calls;
        ASSERT_EQ(calls.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            // Cancelled: nothing written.
            EXPECT_EQ(calls[0].kind, Kind::SaveFile);
            EXPECT_EQ(calls[0].title, "編集ファイルの保存");
            EXPECT_EQ(calls[0].proposed_name, c.edit_file);
            EXPECT_TRUE(editor::has_unsaved_changes(p.state));
            if (existed) {
                EXPECT_EQ(test::read_bytes(path), before);
            }
            continue;
        }
        EXPECT_FALSE(editor::has_unsaved_changes(p.state));
        EXPECT_EQ(p.state.edit_file_name, path);
        const std::string saved = test::read_bytes(path);
        EXPECT_TRUE(saved.starts_with(c.magic));
        // The white sheet that NEW left, at the loaded sheet's size.
        platform::Bitmap back;
        back.load(path);
        EXPECT_EQ(back.width(), c.content == nullptr ? 64 : 512);
        EXPECT_EQ(back.pixel(0, 0), 0xFFFFFFFFu);
    }
}

// Another file at the edit file's name since it was loaded or last saved is
// not written over unasked: no leaves every file as it was, yes saves there
// (through a link, as a save does), and from then on Ctrl+S writes at once.
// A file removed meanwhile loses nothing and is written again at once.
TEST(CtrlS, AnotherFileAtTheNameSinceItWasLoadedOrSavedIsAskedAbout)
{
    struct Case {
        const char* what;
        bool saved_first;
        bool asks;
        std::string (*change)(const test::Program& p);  // what another program did; the file then written to
    };
    const Case cases[] = {
        {"a link to another file put in its place", false, true,
         [](const test::Program& p) {
             const std::string other = p.work_dir.file("other.bmp");
             test::write_bytes(other, "other's text\n");
             QFile::remove(QString::fromStdString(p.work_dir.file("e.bmp")));
             QFile::link(QStringLiteral("other.bmp"), QString::fromStdString(p.work_dir.file("e.bmp")));
             return other;
         }},
        {"written over in place", false, true,
         [](const test::Program& p) {
             test::write_chip_sheet_bmp(p.work_dir.file("e.bmp"), 96, 64);
             return p.work_dir.file("e.bmp");
         }},
        {"replaced by another file after the last save", true, true,
         [](const test::Program& p) {
             test::write_chip_sheet_bmp(p.work_dir.file("new.bmp"), 64, 64);
             QFile::remove(QString::fromStdString(p.work_dir.file("e.bmp")));
             QFile::rename(QString::fromStdString(p.work_dir.file("new.bmp")),
                           QString::fromStdString(p.work_dir.file("e.bmp")));
             return p.work_dir.file("e.bmp");
         }},
        {"removed", false, false,
         [](const test::Program& p) {
             QFile::remove(QString::fromStdString(p.work_dir.file("e.bmp")));
             return p.work_dir.file("e.bmp");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Program p;
        const std::string path = p.work_dir.file("e.bmp");
        test::write_chip_sheet_bmp(path, 64, 64);
        test::write_bytes(p.work_dir.file("QLX.INI"), "END,\"" + path + "\"\r\n");
        p.start();
        test::activate(p.form);
        if (c.saved_first) {
            p.dispatch("COP");
            press_ctrl_s(p, false);
            ASSERT_FALSE(editor::has_unsaved_changes(p.state));
        }
        const std::string target = c.change(p);
        p.dispatch("NEW");
        const std::string before = QFile::exists(QString::fromStdString(target)) ? test::read_bytes(target) : "";

        p.dialogs().answer(Answer::No);
        press_ctrl_s(p, false);
        const auto& calls = p.dialogs().calls;
        ASSERT_EQ(calls.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(calls[0].kind, Kind::YesNo);
            EXPECT_EQ(calls[0].title, "確認");
            EXPECT_NE(calls[0].text.find("「e.bmp」"), std::string::npos) << calls[0].text;
            EXPECT_EQ(calls[0].default_answer, Answer::No);
            EXPECT_EQ(test::read_bytes(target), before) << "no is no save";
            EXPECT_TRUE(editor::has_unsaved_changes(p.state));
            p.dialogs().answer(Answer::Yes);
            press_ctrl_s(p, false);
            ASSERT_EQ(calls.size(), 2u);
        }
        p.dialogs().answers.clear();
        EXPECT_FALSE(editor::has_unsaved_changes(p.state));
        EXPECT_TRUE(test::read_bytes(path).starts_with("BM"));
        EXPECT_TRUE(test::read_bytes(target).starts_with("BM"));

        p.dispatch("COP");
        press_ctrl_s(p, false);
        EXPECT_EQ(calls.size(), c.asks ? 2u : 0u) << "the file now is the one saved";
        EXPECT_FALSE(editor::has_unsaved_changes(p.state));
    }
}

TEST(CtrlS, AFileSavedToOnceIsReplacedAtOnceFromThenOn)
{
    // Loading failed, so Ctrl+S asks; once the dialog saved there, the file
    // holds the sheet and the next Ctrl+S writes it at once.
    test::Program p;
    const std::string path = p.work_dir.file("notes.bmp");
    test::write_bytes(path, "notes");
    test::write_bytes(p.work_dir.file("QLX.INI"), "END,\"" + path + "\"\r\n");
    p.start();
    test::activate(p.form);
    p.dialogs().answer_file(path);
    press_ctrl_s(p, false);
    ASSERT_EQ(p.dialogs().calls.size(), 1u);
    EXPECT_TRUE(test::read_bytes(path).starts_with("BM"));

    p.dispatch("COP");
    press_ctrl_s(p, false);
    EXPECT_EQ(p.dialogs().calls.size(), 1u);
    EXPECT_FALSE(editor::has_unsaved_changes(p.state));
}

}  // namespace
