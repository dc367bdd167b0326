#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/crash_recovery.h"
#include "app/recovery_copy.h"
#include "editor/main_loop.h"
#include "editor/unsaved_changes.h"
#include "platform/image/bitmap.h"
#include "platform/files/file_io.h"
#include "platform/window/form.h"
#include "platform/files/run_identity.h"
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
    EXPECT_EQ(r.run("RDL"), Flow::ReenterLoop);
    EXPECT_FALSE(r.unsaved());
    r.run("UND");
    EXPECT_TRUE(r.unsaved());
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
        SCOPED_TRACE("nothing unsaved: ends at once");
        Rig r;
        r.p.pass();
        r.p.form.widget()->close();
        EXPECT_EQ(r.p.pass(), static_cast<int>(Flow::EndProgram));
        EXPECT_TRUE(r.p.dialogs().calls.empty());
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

    r.p.dialogs().answer(Answer::Yes);
    r.p.form.widget()->close();
    EXPECT_EQ(r.p.pass(), static_cast<int>(Flow::EndProgram));
    EXPECT_EQ(test::read_bytes(r.p.work_dir.file("QLX.INI")), settings) << "a close writes no settings";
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

TEST_F(Restore, NoRemovesTheCopyAndADamagedOneIsReportedAndRemoved)
{
    std::string name;
    leave_a_copy(&name);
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

    leave_a_copy(&name);
    const std::string path = left().at(0).path;
    std::string bytes = platform::read_whole_file(path);
    test::write_bytes(path, bytes.substr(0, bytes.size() / 3));
    app::RecoveryCopy copy(state, folder, platform::current_run());
    test::Program r;
    r.state.recovery = &copy;
    r.start();
    ASSERT_EQ(r.dialogs().calls.size(), 1u);
    EXPECT_EQ(r.dialogs().calls[0].kind, Kind::Message);
    EXPECT_EQ(r.dialogs().calls[0].text.find('\n'), std::string::npos) << "one line";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_FALSE(editor::has_unsaved_changes(r.state));
    copy.discard();
}

}  // namespace
