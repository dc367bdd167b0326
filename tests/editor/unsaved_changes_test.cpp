#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/crash_recovery.h"
#include "app/recovery_copy.h"
#include "editor/main_loop.h"
#include "editor/unsaved_changes.h"
#include "faults/failing_calls.h"
#include "platform/files/backup_notes.h"
#include "platform/files/file_io.h"
#include "platform/files/file_replace.h"
#include "platform/files/run_identity.h"
#include "platform/image/bitmap.h"
#include "platform/window/form.h"
#include "support/program.h"
#include "support/sheet_rig.h"
#include "support/view_points.h"

namespace {

using editor::Flow;
using platform::Answer;
using Kind = platform::DialogCall::Kind;

constexpr const char* plain_question = "終了します、よろしいですか？";

// The edit sheet e.bmp (or none) and a one-chip selection that differs from it.
struct Rig : test::SheetRig {
    explicit Rig(app::RecoveryCopy* recovery = nullptr, bool with_edit_file = true)
        : SheetRig({.edit_file_named = with_edit_file, .recovery = recovery})
    {
        show_material_from(3, 4);
        select(0, 0, 0, 0);
    }

    // One chip stamped: a press and a release over it.
    void stroke(int col, int row) { SheetRig::stroke({{col, row}}); }

    bool unsaved() const { return editor::has_unsaved_changes(state); }
};

TEST(UnsavedChanges, FollowStepsUndoRedoLoadsAndSaves)
{
    Rig r;
    EXPECT_FALSE(r.unsaved()) << "as loaded";
    r.stroke(1, 1);
    EXPECT_TRUE(r.unsaved());
    r.run("UND");
    EXPECT_FALSE(r.unsaved()) << "undone back to the sheet as loaded";
    r.run("RED");
    EXPECT_TRUE(r.unsaved());

    r.state.dialog_file_name = r.p.work_dir.file("saved.bmp");
    r.run("SAV");
    EXPECT_FALSE(r.unsaved());
    r.stroke(2, 2);
    EXPECT_TRUE(r.unsaved());
    r.run("UND");
    EXPECT_FALSE(r.unsaved()) << "back at the save";
    r.run("UND");
    EXPECT_TRUE(r.unsaved()) << "before the save";
    r.run("RED");
    r.run("NEW");
    EXPECT_TRUE(r.unsaved());
    r.run("COP");
    EXPECT_TRUE(r.unsaved());

    // A save that fails leaves the work unsaved.
    r.state.dialog_file_name = r.p.work_dir.file("missing/folder/x.bmp");
    r.run("SAV");
    EXPECT_TRUE(r.unsaved());
    EXPECT_EQ(r.p.dialogs().calls.back().kind, Kind::Message);

    // A load makes the loaded sheet the saved one; undoing it brings the unsaved work back.
    r.state.dialog_file_name = r.p.work_dir.file("e.bmp");
    r.p.dialogs().answer(Answer::Yes);
    EXPECT_EQ(r.run("RDL"), Flow::ReenterLoop);
    EXPECT_FALSE(r.unsaved());
    r.run("UND");
    EXPECT_TRUE(r.unsaved());
}

// Each file name keeps the step its file holds: undo back to the sheet as
// loaded is saved under the loaded name, also after saves under other names.
TEST(UnsavedChanges, UndoBackToWhatTheFileHoldsIsSavedUnderEachName)
{
    Rig r;
    const std::string e = r.p.work_dir.file("e.bmp");
    r.run("NEW");
    r.stroke(1, 1);
    r.stroke(2, 2);
    r.run("SAV", r.p.work_dir.file("alpha.bmp"));
    r.run("SAV", r.p.work_dir.file("alpha2.PNG"));
    EXPECT_FALSE(r.unsaved());
    r.run("UND");
    EXPECT_TRUE(r.unsaved()) << "alpha2.PNG holds the later step";
    r.run("UND");
    r.run("UND");
    EXPECT_EQ(r.state.edit_file_name, e);
    EXPECT_FALSE(r.unsaved()) << "as loaded from e.bmp";
    r.p.dialogs().answer(Answer::No);
    r.run("END");
    EXPECT_EQ(r.p.dialogs().calls.back().text, plain_question);

    r.run("RED");
    EXPECT_TRUE(r.unsaved());
    r.run("RED");
    r.run("RED");
    EXPECT_EQ(r.state.edit_file_name, r.p.work_dir.file("alpha2.PNG"));
    EXPECT_FALSE(r.unsaved()) << "the step both files hold";
}

// Ctrl+S in the middle of a stroke saves it as far as it got, as a step of
// its own: the sheet is saved until the stroke goes on, and undo takes back
// only what came after the save.
TEST(UnsavedChanges, ASaveDuringAStrokeSavesAStepTheHistoryCanReturnTo)
{
    Rig r;
    const auto paste_at = [&r](int x) {
        r.state.edit_history.paint(r.state.edit_bitmap, x, 0, 32, 32, [&](platform::Bitmap& sheet) {
            sheet.copy_rect(r.state.material_bitmap, 0, 0, 32, 32, static_cast<float>(x), 0);
        });
    };
    paste_at(0);
    ASSERT_TRUE(r.state.edit_history.stroke_open());
    r.run("SAV", r.p.work_dir.file("e.bmp"));
    EXPECT_FALSE(r.unsaved()) << "the file holds the stroke so far";
    paste_at(32);
    r.state.edit_history.end_stroke(r.state.edit_bitmap);
    EXPECT_TRUE(r.unsaved());
    r.run("UND");
    EXPECT_FALSE(r.unsaved()) << "back at what the file holds";
}

// A load, chosen in the dialog or dropped on the edit view, would replace the
// unsaved sheet: it asks first, and no leaves everything as it was.
TEST(UnsavedChanges, ALoadOverUnsavedWorkAsksFirst)
{
    struct Case {
        const char* what;
        bool unsaved;
        std::optional<Answer> answer;  // nothing: not asked
        bool loaded;
    };
    const Case cases[] = {
        {"nothing unsaved: loads at once", false, std::nullopt, true},
        {"unsaved, yes: loads", true, Answer::Yes, true},
        {"unsaved, no: all stays", true, Answer::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        test::write_solid_bmp(r.p.work_dir.file("f.bmp"), 96, 96, 0x405060);
        if (c.unsaved)
            r.stroke(1, 1);
        r.p.pass();
        const std::uint32_t painted = r.state.edit_bitmap.pixel(32 + 5, 32 + 5);
        const std::size_t steps = r.state.edit_history.steps().size();
        if (c.answer)
            r.p.dialogs().answer(*c.answer);
        // A drop on the edit view takes the path of the dialog.
        r.p.form.post_file_drop({{200, 150}, {r.p.work_dir.file("f.bmp")}});
        r.p.passes(2);

        const std::vector<platform::DialogCall>& calls = r.p.dialogs().calls;
        ASSERT_EQ(calls.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(calls[0].kind, Kind::YesNo);
            EXPECT_EQ(calls[0].title, "確認");
            EXPECT_TRUE(calls[0].text.starts_with("「e.bmp」の変更は保存されていません。\n")) << calls[0].text;
            EXPECT_NE(calls[0].text.find("「f.bmp」"), std::string::npos) << calls[0].text;
            EXPECT_EQ(calls[0].default_answer, Answer::No);
        }
        if (c.loaded) {
            EXPECT_EQ(r.state.edit_file_name, r.p.work_dir.file("f.bmp"));
            EXPECT_EQ(r.state.edit_bitmap.width(), 96);
            EXPECT_FALSE(r.unsaved());
        } else {
            EXPECT_EQ(r.state.edit_file_name, r.p.work_dir.file("e.bmp"));
            EXPECT_EQ(r.state.edit_bitmap.width(), 640);
            EXPECT_EQ(r.state.edit_bitmap.pixel(32 + 5, 32 + 5), painted);
            EXPECT_EQ(r.state.edit_history.steps().size(), steps);
            EXPECT_TRUE(r.unsaved());
        }
    }
}

TEST(UnsavedChanges, TheExitQuestionNamesTheFileAndDefaultsToNo)
{
    struct Case {
        const char* what;
        bool edit_file;  // e.bmp named in the settings, or none
        bool paint;
        std::string text;
        Answer default_answer;
    };
    const Case cases[] = {
        {"nothing unsaved", true, false, plain_question, Answer::Yes},
        {"unsaved, named file", true, true, std::string(plain_question) + "\n「e.bmp」の変更は保存されていません。",
         Answer::No},
        {"unsaved, no file", false, true, std::string(plain_question) + "\n「無題」の変更は保存されていません。",
         Answer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r(nullptr, c.edit_file);
        if (c.paint)
            r.stroke(3, 3);
        // The settings file is written whatever the answer.
        std::remove(r.p.work_dir.file("QLX.INI").c_str());
        r.p.dialogs().answer(Answer::No);
        EXPECT_EQ(r.run("END"), Flow::Continue);
        ASSERT_FALSE(r.p.dialogs().calls.empty());
        const platform::DialogCall& call = r.p.dialogs().calls.back();
        EXPECT_EQ(call.kind, Kind::YesNo);
        EXPECT_EQ(call.title, "確認");
        EXPECT_EQ(call.text, c.text);
        EXPECT_EQ(call.default_answer, c.default_answer);
        EXPECT_TRUE(r.state.pending_command.empty());
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(r.p.work_dir.file("QLX.INI"))));

        r.p.dialogs().answer(Answer::Yes);
        EXPECT_EQ(r.run("END"), Flow::EndProgram);
    }
}

TEST(UnsavedChanges, TheCloseBoxAsksOnlyWhenSomethingIsUnsaved)
{
    {
        SCOPED_TRACE("nothing unsaved: ends at once, and keeps the settings");
        Rig r;
        r.p.pass();
        const std::string settings = test::read_bytes(r.p.work_dir.file("QLX.INI"));
        test::write_bytes(r.p.work_dir.file("QLX.INI"), "END\r\n\"\"\r\n");
        r.p.form.widget()->close();
        EXPECT_EQ(r.p.pass(), static_cast<int>(Flow::EndProgram));
        EXPECT_TRUE(r.p.dialogs().calls.empty());
        EXPECT_EQ(test::read_bytes(r.p.work_dir.file("QLX.INI")), settings);
    }
    SCOPED_TRACE("unsaved: asks, no keeps the program");
    Rig r;
    r.stroke(1, 1);
    r.p.pass();
    const std::string settings = test::read_bytes(r.p.work_dir.file("QLX.INI"));
    r.p.dialogs().answer(Answer::No);
    r.p.form.widget()->close();
    EXPECT_EQ(r.p.pass(), static_cast<int>(Flow::Continue));
    ASSERT_EQ(r.p.dialogs().calls.size(), 1u);
    EXPECT_EQ(r.p.dialogs().calls[0].text, std::string(plain_question) + "\n「e.bmp」の変更は保存されていません。");
    EXPECT_EQ(r.p.dialogs().calls[0].default_answer, Answer::No);
    EXPECT_TRUE(r.p.form.widget()->isVisible());
    EXPECT_EQ(r.p.pass(), static_cast<int>(Flow::Continue)) << "asked once";

    test::write_bytes(r.p.work_dir.file("QLX.INI"), "END\r\n\"\"\r\n");
    r.p.dialogs().answer(Answer::Yes);
    r.p.form.widget()->close();
    EXPECT_EQ(r.p.pass(), static_cast<int>(Flow::EndProgram));
    EXPECT_EQ(test::read_bytes(r.p.work_dir.file("QLX.INI")), settings) << "a close that ends writes the settings";
}

// ---- Restoring what a run left behind ---------------------------------------

struct Restore : ::testing::Test {
    QTemporaryDir state_dir;
    std::string state = state_dir.path().toStdString();
    std::string folder = "/home/someone/maps";

    // A run of this machine that has ended.
    static platform::RunIdentity ended_run()
    {
        platform::RunIdentity run = platform::current_run();
        run.start_ticks += 777;
        return run;
    }

    // Paints in a program that keeps a copy, then "dies": its copy stays.
    std::vector<std::uint32_t> leave_a_copy(std::string* file_name)
    {
        app::RecoveryCopy copy(state, folder, ended_run());
        Rig r(&copy);
        r.stroke(1, 1);
        r.stroke(4, 2);
        r.p.pass();
        copy.flush();
        *file_name = r.state.edit_file_name;
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < r.state.edit_bitmap.height(); ++y)
            pixels.insert(pixels.end(), r.state.edit_bitmap.row(y), r.state.edit_bitmap.row(y) + 640);
        return pixels;
    }

    std::vector<app::LeftBehind> left() const { return app::copies_left_behind(state, folder); }
};

// When the copy can no longer be written (the disk full, its folder gone),
// the user is told once, in one line with the reason, that saving keeps the work.
TEST_F(Restore, ACopyThatStopsIsSaidOnce)
{
    struct Case {
        const char* what;
        bool remove_folder;  // else every write there fails with ENOSPC
        std::string reason;
    };
    const Case cases[] = {
        {"the folder removed", true, std::strerror(ENOENT)},
        {"the disk full", false, std::strerror(ENOSPC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string folder_path = dir.path().toStdString() + "/state";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder_path)));
        app::RecoveryCopy copy(folder_path, folder, platform::current_run());
        Rig r(&copy);
        r.stroke(1, 1);
        r.p.pass();
        copy.flush();
        ASSERT_TRUE(copy.holds_unsaved_work());

        std::unique_ptr<test::FailingCall> failing;
        if (c.remove_folder)
            ASSERT_TRUE(QDir(QString::fromStdString(folder_path)).removeRecursively());
        else
            failing = std::make_unique<test::FailingCall>(test::Call::write, folder_path, ENOSPC);
        for (int col = 2; col < 5; ++col) {
            r.stroke(col, 1);
            r.stroke(col, 3);  // a new whole copy is tried after a refused record
            r.p.pass();
            copy.flush();
            r.p.pass();
        }
        std::vector<platform::DialogCall> messages;
        for (const platform::DialogCall& call : r.p.dialogs().calls)
            if (call.kind == Kind::Message)
                messages.push_back(call);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text.find('\n'), std::string::npos) << "one line";
        EXPECT_NE(messages[0].text.find(c.reason), std::string::npos) << messages[0].text;
        EXPECT_NE(messages[0].text.find("保存すれば作業は残ります"), std::string::npos);
        failing.reset();
        copy.discard();
    }
}

TEST_F(Restore, YesBringsBackThePixelsUnderTheirNameUnsaved)
{
    std::string name;
    const std::vector<std::uint32_t> painted = leave_a_copy(&name);
    ASSERT_EQ(left().size(), 1u);
    const std::string old_copy = left()[0].path;

    app::RecoveryCopy copy(state, folder, platform::current_run());
    auto r = std::make_unique<test::Program>();
    r->dialogs().answer(Answer::Yes);
    r->state.recovery = &copy;
    r->start();  // no settings: the edit sheet would be blank
    ASSERT_EQ(r->dialogs().calls.size(), 1u);
    const platform::DialogCall& call = r->dialogs().calls[0];
    EXPECT_EQ(call.kind, Kind::YesNo);
    EXPECT_EQ(call.title, "復元");
    EXPECT_NE(call.text.find(name), std::string::npos) << call.text;
    EXPECT_NE(call.text.find("復元しますか？"), std::string::npos) << call.text;
    EXPECT_EQ(call.default_answer, Answer::Yes);

    EXPECT_EQ(r->state.edit_file_name, name);
    ASSERT_EQ(r->state.edit_bitmap.width(), 640);
    for (int y = 0; y < 640; ++y)
        ASSERT_TRUE(std::equal(painted.begin() + y * 640, painted.begin() + (y + 1) * 640, r->state.edit_bitmap.row(y)))
            << "row " << y;
    EXPECT_TRUE(editor::has_unsaved_changes(r->state));
    r->pass();
    EXPECT_EQ(r->form.pixel(test::edit_view_x(1, 5), test::view_y(1, 5)), painted[(32 + 5) * 640 + 32 + 5] & 0xFFFFFFu)
        << "on screen";

    // This run's copy takes over, and the old one goes.
    copy.flush();
    EXPECT_TRUE(copy.holds_unsaved_work());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(old_copy)));
    r.reset();
    copy.discard();
    EXPECT_TRUE(left().empty());
}

TEST_F(Restore, OnlyNoRemovesTheCopy)
{
    std::string name;
    leave_a_copy(&name);
    // Esc or the close box: the question is put off, the copy stays and is
    // offered at the next start.
    for (int start = 0; start < 2; ++start) {
        app::RecoveryCopy copy(state, folder, platform::current_run());
        test::Program r;
        r.dialogs().answer(Answer::Dismissed);
        r.state.recovery = &copy;
        r.start();
        ASSERT_EQ(r.dialogs().calls.size(), 1u);
        EXPECT_TRUE(r.dialogs().calls[0].dismissable);
        EXPECT_FALSE(editor::has_unsaved_changes(r.state));
        EXPECT_EQ(left().size(), 1u);
        copy.discard();
    }
    {
        app::RecoveryCopy copy(state, folder, platform::current_run());
        test::Program r;
        r.dialogs().answer(Answer::No);
        r.state.recovery = &copy;
        r.start();
        EXPECT_EQ(r.dialogs().calls.size(), 1u);
        EXPECT_EQ(r.state.edit_bitmap.pixel(32 + 5, 32 + 5), 0xFFFFFFFFu) << "blank, as started";
        EXPECT_FALSE(editor::has_unsaved_changes(r.state));
        EXPECT_TRUE(left().empty());
        copy.discard();
    }
}

// A damaged copy is never thrown away: what of it reads is offered with the
// damage said (the last good step, or the pixels as they are), and the copy
// itself is kept under another name, out of the way of later starts.
TEST_F(Restore, ADamagedCopyIsKeptAsideAndItsLastGoodStepOffered)
{
    struct Case {
        const char* what;
        int flip_from_end;  // 0: cut to a third instead
        bool offered;
        const char* said;
        int strokes_back;  // the sheet restored: the painted one, or one stroke before it
    };
    const Case cases[] = {
        {"a byte of the last record", 40, true, "その手前の変更まで", 1},
        {"a byte of the base", 200000, true, "一部の画素が正しくない", 0},
        {"cut inside its base", 0, false, "読み込めませんでした", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name;
        const std::vector<std::uint32_t> painted = leave_a_copy(&name);
        const std::string path = left().at(0).path;
        std::string bytes = platform::read_whole_file(path);
        if (c.flip_from_end > 0)
            bytes[bytes.size() - static_cast<std::size_t>(c.flip_from_end)] ^= 0x08;
        else
            bytes.resize(bytes.size() / 3);
        test::write_bytes(path, bytes);

        app::RecoveryCopy copy(state, folder, platform::current_run());
        test::Program r;
        r.dialogs().answer(Answer::Yes);
        r.state.recovery = &copy;
        r.start();
        std::string text;
        for (const platform::DialogCall& call : r.dialogs().calls)
            text += call.text + "\n";
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_NE(text.find(path + ".damaged"), std::string::npos) << "the name it is kept under: " << text;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path + ".damaged")));
        EXPECT_TRUE(left().empty()) << "not offered again";
        EXPECT_EQ(editor::has_unsaved_changes(r.state), c.offered);
        if (c.offered) {
            // The second stroke painted chip (4, 2); the first, chip (1, 1).
            const std::uint32_t at_4_2 = painted[(2 * 32 + 5) * 640 + 4 * 32 + 5];
            EXPECT_EQ(r.state.edit_bitmap.pixel(4 * 32 + 5, 2 * 32 + 5) == at_4_2, c.strokes_back == 0);
            EXPECT_EQ(r.state.edit_bitmap.pixel(32 + 5, 32 + 5), painted[(32 + 5) * 640 + 32 + 5]);
        }
        copy.discard();
        QFile::remove(QString::fromStdString(path + ".damaged"));
    }
}

// The history survives the crash: after a restore, undo goes back through
// the steps painted before it, to the sheet as it was loaded, and redo
// forward again.
TEST_F(Restore, TheStepsBeforeTheCrashCanBeUndoneAfterTheRestore)
{
    std::string name;
    const std::vector<std::uint32_t> painted = leave_a_copy(&name);
    app::RecoveryCopy copy(state, folder, platform::current_run());
    test::Program r;
    r.dialogs().answer(Answer::Yes);
    r.state.recovery = &copy;
    r.start();
    const platform::Bitmap& sheet = r.state.edit_bitmap;
    const auto shows = [&](const std::vector<std::uint32_t>& pixels) {
        for (int y = 0; y < 640; ++y)
            if (!std::equal(pixels.begin() + y * 640, pixels.begin() + (y + 1) * 640, sheet.row(y)))
                return false;
        return true;
    };
    ASSERT_TRUE(shows(painted));
    const std::vector<std::uint32_t> as_loaded(640 * 640, 0xFF203040u);
    const std::uint32_t first_chip = painted[(32 + 5) * 640 + 32 + 5];
    const std::uint32_t second_chip = painted[(2 * 32 + 5) * 640 + 4 * 32 + 5];

    r.dispatch("UND");
    EXPECT_EQ(sheet.pixel(4 * 32 + 5, 2 * 32 + 5), 0xFF203040u) << "the second stroke undone";
    EXPECT_EQ(sheet.pixel(32 + 5, 32 + 5), first_chip);
    r.dispatch("UND");
    EXPECT_TRUE(shows(as_loaded)) << "back to the sheet as it was loaded ";
    EXPECT_FALSE(r.state.edit_history.can_undo());
    EXPECT_TRUE(editor::has_unsaved_changes(r.state)) << "no file is known to match it";
    r.dispatch("RED");
    r.dispatch("RED");
    EXPECT_TRUE(shows(painted));
    EXPECT_EQ(sheet.pixel(4 * 32 + 5, 2 * 32 + 5), second_chip);
    copy.discard();
}

// A save in place (the file has a second name) killed halfway leaves the
// file broken and its old content in the backup beside it. The next start
// names both, and the user chooses: the backup's content back in the file,
// the backup removed, or kept as a file; Esc asks again next time. The
// recovery copy of the work stays, whatever no says, while the file is broken.
TEST_F(Restore, ABackupLeftByASaveCutShortIsNamedAtTheNextStart)
{
    struct Case {
        const char* what;
        std::vector<Answer> answers;  // to the backup's questions
        bool restored;
        bool backup_stays;
        bool asked_again;
    };
    const Case cases[] = {
        {"restored", {Answer::Yes}, true, false, false},
        {"removed", {Answer::No, Answer::Yes}, false, false, false},
        {"kept as a file", {Answer::No, Answer::No}, false, true, false},
        {"not now", {Answer::Dismissed}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir files;
        const std::string t = files.path().toStdString() + "/t.bmp";
        const std::string t2 = files.path().toStdString() + "/t2.bmp";
        test::write_solid_bmp(t, 64, 64, 0x336699);
        ASSERT_EQ(::link(t.c_str(), t2.c_str()), 0);
        const std::string old = test::read_bytes(t);

        // The save, killed after its first piece went into the file.
        const pid_t child = ::fork();
        if (child == 0) {
            platform::note_backups_in(state);
            int pieces = 0;
            platform::write_file_atomically(t, [&](std::span<char> buffer) -> std::size_t {
                if (pieces++ > 0)
                    ::raise(SIGKILL);
                std::memset(buffer.data(), 'x', 100);
                return 100;
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_NE(test::read_bytes(t), old) << "broken";
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(t + "~")));
        // The work the killed run had not saved.
        {
            app::RecoveryCopy dying(state, folder, ended_run());
            platform::Bitmap b;
            b.create_blank(64, 64);
            b.set_pixel(1, 1, 0xFF0000);
            dying.sheet_replaced(b, t, true);
            dying.flush();
        }

        app::RecoveryCopy copy(state, folder, platform::current_run());
        test::Program r;
        test::write_bytes(r.work_dir.file("QLX.INI"), "END,\"" + t + "\"\r\n");
        for (const Answer a : c.answers)
            r.dialogs().answer(a);
        r.dialogs().answer(Answer::No);  // to the restore of the unsaved work
        r.state.recovery = &copy;
        r.start();
        ASSERT_GE(r.dialogs().calls.size(), 2u);
        const std::string& asked = r.dialogs().calls[0].text;
        EXPECT_NE(asked.find(t), std::string::npos) << asked;
        EXPECT_NE(asked.find(t + "~"), std::string::npos) << asked;

        EXPECT_EQ(test::read_bytes(t) == old, c.restored);
        EXPECT_EQ(test::read_bytes(t2) == old, c.restored) << "the other name shows the same";
        EXPECT_EQ(r.state.edit_bitmap.pixel(5, 5) == 0xFF336699u, c.restored) << "the sheet read again";
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(t + "~")), c.backup_stays);
        EXPECT_EQ(platform::backups_left_behind(state).size(), c.asked_again ? 1u : 0u);
        // No to the unsaved work removes its copy only once the file is sound.
        EXPECT_EQ(left().size(), c.restored ? 0u : 1u);
        if (!c.restored) {
            EXPECT_EQ(r.dialogs().calls.back().kind, Kind::Message) << "said why the copy stays";
        }
        copy.discard();
        for (const app::LeftBehind& l : left())
            platform::remove_file(l.path);
        for (const platform::LeftBackup& l : platform::backups_left_behind(state))
            platform::forget_backup_note(l.note);
    }
}

// The list of copies left behind holds none of their pixels; a copy whose
// pixels there is no memory for when it is restored is kept and said, and
// start-up goes on with the sheet it has. Tried in a child whose address
// space has room to check the copy of 64 MB but not to build its sheet too.
TEST_F(Restore, ACopyWithoutMemoryToRestoreIsKeptAndSaid)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers end the process on a failed allocation";
#endif
    for (int run = 0; run < 2; ++run) {
        platform::RunIdentity writer = ended_run();
        writer.start_ticks += run;
        app::RecoveryCopy copy(state, folder, writer);
        platform::Bitmap big;
        big.create_filled(4096, 4096, 0xFF112233u);
        copy.sheet_replaced(big, "/maps/big.bmp", true);
        copy.flush();
    }
    {
        const std::vector<app::LeftBehind> copies = left();
        ASSERT_EQ(copies.size(), 2u);
        ASSERT_TRUE(copies[0].sheet && copies[1].sheet);
        EXPECT_EQ(copies[0].sheet->pixels.size(), std::size_t{4096} * 4096) << "the first one offered";
        EXPECT_TRUE(copies[1].sheet->pixels.empty()) << "one sheet at most";
        ASSERT_TRUE(QFile::remove(QString::fromStdString(copies[1].path)));
    }
    const std::string path = left()[0].path;

    test::Program r;
    const int code = test::in_small_address_space(std::size_t{100} << 20, [&] {
        app::RecoveryCopy copy(state, folder, platform::current_run());
        r.dialogs().answer(Answer::Yes);
        r.state.recovery = &copy;
        r.start();
        const std::vector<platform::DialogCall>& calls = r.dialogs().calls;
        if (calls.empty() || calls.back().kind != Kind::Message ||
            calls.back().text.find("写しは次回の起動時のために残します") == std::string::npos)
            return 1;
        if (!QFileInfo::exists(QString::fromStdString(path)))
            return 2;
        if (r.state.edit_bitmap.width() == 4096 || r.state.edit_bitmap.pixel(0, 0) != 0xFFFFFFFFu ||
            editor::has_unsaved_changes(r.state))
            return 3;
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: not said, 2: the copy went, 3: the sheet is not the one started with, "
                          "100: an exception, -1: a signal";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
}

}  // namespace
