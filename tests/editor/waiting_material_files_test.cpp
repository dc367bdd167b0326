/*
 * Covers the file names handed over at start-up, which wait in the state until a pass of the main
 * loop takes them into the material list. A Started writes the bitmaps and QLX.INI, then calls
 * start-up and enters the loop, so a test begins before its first pass. The test then runs passes
 * and compares the list, one pixel of the window and the recorded dialog calls. Names that are
 * refused must share one message box, and waiting names give way to a command that is already
 * pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/start_up.h"
#include "editor/main_loop.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

// Started with materials a and b already in QLX.INI and the given names of
// the work folder waiting, as the command line hands them to start-up.
struct Started : test::Program {
    explicit Started(const std::vector<std::string>& names)
    {
        std::vector<std::string> waiting;
        for (const std::string& name : names)
            waiting.push_back(work_dir.file(name));
        for (const char* name : {"a", "b", "c", "d"})
            test::write_solid_bmp(work_dir.file(name), 64, 64, colour(name));
        test::write_bytes(work_dir.file("QLX.INI"),
                          "\"" + work_dir.file("a") + "\",\"" + work_dir.file("b") + "\",END,\"\"\r\n");
        app::start_up(state, form, waiting);
        editor::enter_main_loop(state);
    }
    static std::uint32_t colour(const std::string& name)
    {
        // Gives each letter its own grey, so that one pixel tells which material is shown: a is
        // 0x202020, b 0x404040, c 0x606060 and d 0x808080. Letters past g would carry from one
        // channel into the next.
        return 0x202020u * static_cast<std::uint32_t>(name[0] - 'a' + 1);
    }
    std::vector<std::string> list() const
    {
        // The list ends at material_count; whatever the container holds beyond that is left out of
        // the comparison.
        return {state.material_files.begin(),
                state.material_files.begin() + static_cast<std::ptrdiff_t>(state.material_count)};
    }
    std::uint32_t shown() const { return form.pixel(400 + 50, 8 + 50); }
    std::vector<platform::DialogCall>& calls() { return form.dialog_script().calls; }
};

TEST(WaitingMaterialFiles, JoinTheListInOrderInTheFirstPassAndTheLastIsShown)
{
    Started p({"c", "d"});
    const std::vector<std::string> waiting{p.work_dir.file("c"), p.work_dir.file("d")};
    EXPECT_EQ(p.shown(), Started::colour("a"));  // nothing happens before the loop runs

    EXPECT_EQ(p.pass(), static_cast<int>(editor::Flow::ReenterLoop));
    EXPECT_EQ(p.list(), (std::vector<std::string>{p.work_dir.file("a"), p.work_dir.file("b"), waiting[0], waiting[1]}));
    // The index counts from zero and the text from one, so index 3 of four materials reads " 4/
    // 4", each number padded to two places.
    EXPECT_EQ(p.state.material_index, 3);
    EXPECT_EQ(p.state.edit2->text(), " 4/ 4");
    EXPECT_EQ(p.shown(), Started::colour("d"));
    EXPECT_TRUE(p.state.waiting_material_files.empty());
    EXPECT_TRUE(p.calls().empty());

    // Once in, they are materials like the others.
    p.state.pending_command = "BAK";
    // BAK steps from index 3 back to 2, which is c. No pass runs here, so the loop is entered
    // again by hand before the pixel is read.
    editor::dispatch_command(p.state);
    editor::enter_main_loop(p.state);
    EXPECT_EQ(p.shown(), Started::colour("c"));
}

TEST(WaitingMaterialFiles, NamesTheSettingsFileCannotHoldAreRefusedInOneBox)
{
    struct Case {
        const char* what;
        std::vector<std::string> waiting;
        std::vector<std::string> added;    // file names in the work folder
        std::vector<std::string> refused;  // as shown in the messages
    };
    // The explicit length 3 keeps the NUL and the d behind it. Built from the literal alone, the
    // string would end after c and name a bitmap that exists.
    const Case cases[] = {
        {"a quote among good names", {"c", "x\"y", "d"}, {"c", "d"}, {"x\"y"}},
        {"line feed and carriage return", {"p\nq", "c", "r\rs"}, {"c"}, {"p\nq", "r\rs"}},
        {"all refused", {"\"", "\n"}, {}, {"\"", "\n"}},
        {"a NUL byte", {std::string("c\0d", 3), "d"}, {"d"}, {std::string("c\0d", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Started p(c.waiting);
        // Two passes, so that a name left waiting and refused again would show up as a second
        // dialog call.
        p.passes(2);

        std::vector<std::string> expected{p.work_dir.file("a"), p.work_dir.file("b")};
        for (const std::string& name : c.added)
            expected.push_back(p.work_dir.file(name));
        EXPECT_EQ(p.list(), expected);
        EXPECT_EQ(p.shown(), Started::colour(c.added.empty() ? "a" : c.added.back()));
        ASSERT_EQ(p.calls().size(), 1u);
        // The message must end with the refused names in the order given, with their folder, one
        // to a line after a blank line.
        std::string names;
        for (const std::string& name : c.refused)
            names += (names.empty() ? "" : "\n") + p.work_dir.file(name);
        EXPECT_EQ(p.calls()[0].kind, platform::DialogCall::Kind::Message);
        EXPECT_EQ(p.calls()[0].title, "ファイル名");
        EXPECT_NE(p.calls()[0].text.find("このファイル名は使えません。"), std::string::npos);
        EXPECT_TRUE(p.calls()[0].text.ends_with("\n\n" + names));
        EXPECT_TRUE(p.state.waiting_material_files.empty());
        EXPECT_TRUE(p.state.pending_command.empty());
    }
}

TEST(WaitingMaterialFiles, ThousandsOfRefusedNamesShareOneBox)
{
    std::vector<std::string> waiting(10000, "x\"y");
    waiting.push_back("c");
    Started p(waiting);
    p.passes(2);
    ASSERT_EQ(p.calls().size(), 1u);
    // Of the 10000 refused names 9990 are only counted, which leaves ten outside that count.
    EXPECT_TRUE(p.calls()[0].text.ends_with("…ほか 9990 件"));
    EXPECT_EQ(p.shown(), Started::colour("c"));
}

TEST(WaitingMaterialFiles, WaitWhileAnotherCommandIsPending)
{
    Started p({"c"});
    p.form.post_event("BUTTON118_ON");  // 素材 ≫
    // The button's command moves the index from 0 to 1 and takes up this pass, so c joins only in
    // the next one.
    EXPECT_EQ(p.pass(), static_cast<int>(editor::Flow::ReenterLoop));
    EXPECT_EQ(p.state.material_index, 1);
    EXPECT_EQ(p.list().size(), 2u);
    p.pass();
    EXPECT_EQ(p.list().size(), 3u);
    EXPECT_EQ(p.shown(), Started::colour("c"));
}

}  // namespace
