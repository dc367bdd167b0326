#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>

#include "support/program.h"
#include "support/sheet_rig.h"

namespace {

// The title as the pass leaves it, as the window manager is given it.
std::string title_after_pass(test::SheetRig& r)
{
    r.p.pass();
    return r.p.form.widget()->windowHandle()->title().toStdString();
}

// The mark comes with a change and goes with whatever makes the sheet match
// its file again: a save, an undo back to the step saved, a load.
TEST(WindowTitle, NamesTheFileAndMarksUnsavedChanges)
{
    test::SheetRig r;
    r.select(0, 0, 0, 0);
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* title;
    };
    const std::string saved = r.p.work_dir.file("town.png");
    const Step steps[] = {
        {"as loaded", [] {}, "e.bmp – Quillox Ver1.01"},
        {"painted",
         [&] {
             r.stroke({{1, 1}});
         },
         "*e.bmp – Quillox Ver1.01"},
        {"undone to the sheet as loaded", [&] { r.run("UND"); }, "e.bmp – Quillox Ver1.01"},
        {"redone", [&] { r.run("RED"); }, "*e.bmp – Quillox Ver1.01"},
        {"saved under another name", [&] { r.run("SAV", saved); }, "town.png – Quillox Ver1.01"},
        {"painted after the save",
         [&] {
             r.stroke({{2, 2}});
         },
         "*town.png – Quillox Ver1.01"},
        {"undone to the step saved", [&] { r.run("UND"); }, "town.png – Quillox Ver1.01"},
        {"undone past it", [&] { r.run("UND"); }, "*town.png – Quillox Ver1.01"},
        {"cleared", [&] { r.run("NEW"); }, "*town.png – Quillox Ver1.01"},
        {"saved again", [&] { r.run("SAV", saved); }, "town.png – Quillox Ver1.01"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(title_after_pass(r), step.title);
    }
}

TEST(WindowTitle, UntitledWithoutAFileAndAStrokeMarksAtOnce)
{
    test::SheetRig r({.edit_file_named = false});
    r.select(0, 0, 0, 0);
    EXPECT_EQ(title_after_pass(r), "無題 – Quillox Ver1.01");
    // Still held: the stroke is no step yet, but the sheet has changed.
    r.pass_at(1, 1, true);
    EXPECT_EQ(title_after_pass(r), "*無題 – Quillox Ver1.01");
}

TEST(WindowTitle, AMarkInTheFileNameShowsAsWritten)
{
    test::SheetRig r;
    r.select(0, 0, 0, 0);
    r.run("SAV", r.p.work_dir.file("a[*]b.png"));
    // Apart from an invisible space in it.
    const auto shown = [&r] { return QString::fromStdString(title_after_pass(r)).remove(QChar(0x200B)).toStdString(); };
    EXPECT_EQ(shown(), "a[*]b.png – Quillox Ver1.01");
    r.stroke({{1, 1}});
    EXPECT_EQ(shown(), "*a[*]b.png – Quillox Ver1.01");
}

}  // namespace
