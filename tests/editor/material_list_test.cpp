/*
 * Runs the material list commands RDR, NEX, BAK and DEL against a started program and checks the
 * list, the index, the position text and the pixel on screen together. The fixture writes its
 * sheets and a QLX.INI naming them before the start, then steps to the wanted entry with NEX.
 * After that a test sets dialog_file_name where a load needs it, runs one code and compares the
 * returned Flow with what became of the state. The list is held as a vector of slots plus a
 * separate count, so the tests tell the names in use from the slots behind them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "platform/conversions.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

using editor::Flow;

// Materials named a, b, c, ... each a solid 64 x 64 sheet of its own colour.
struct Materials : test::Program {
    // `shown` is the number of NEX steps taken after the start, so it is also the index of the
    // entry on screen: count 3 with shown 2 begins on the last entry.
    explicit Materials(int count, int shown = 0)
    {
        std::string ini;
        for (int i = 0; i < count; ++i) {
            write_material(name(i), i);
            ini += "\"" + name(i) + "\",";
        }
        if (count > 0)
            test::write_bytes(work_dir.file("QLX.INI"), ini + "END,\"\"\r\n");
        start();
        for (int i = 0; i < shown; ++i)
            run("NEX");
    }
    std::string name(int i) const { return work_dir.file(std::string(1, static_cast<char>('a' + i))); }
    // Index 0 gives 0x101010 and index 9 gives 0xA0A0A0. Up to index 14 the colours stay distinct
    // from each other and from the white of an empty view.
    static std::uint32_t colour(int i) { return 0x101010u * static_cast<std::uint32_t>(i + 1); }
    void write_material(const std::string& path, int i) { test::write_solid_bmp(path, 64, 64, colour(i)); }

    Flow run(const char* code) { return static_cast<Flow>(dispatch(code)); }
    // Takes only the first material_count names, because the vector is longer than the list and
    // its further slots may still hold old names.
    std::vector<std::string> list() const
    {
        return {state.material_files.begin(),
                state.material_files.begin() + static_cast<std::ptrdiff_t>(state.material_count)};
    }
    // The colour shown in the material view, away from the selection frame.
    std::uint32_t shown() const { return form.pixel(400 + 50, 8 + 50); }
};

TEST(MaterialList, CommandsByListState)
{
    const std::uint32_t white = 0xFFFFFF;
    const struct {
        const char* what;
        int count, shown;
        const char* code;
        Flow flow;
        std::vector<int> list;  // indices of the original names; 9 = the added file
        int index;
        int shown_colour;  // index of the original, -1 white, 9 the added file
    } cases[] = {
        {"empty RDR", 0, 0, "RDR", Flow::ReenterLoop, {9}, 0, 9},
        {"empty NEX", 0, 0, "NEX", Flow::Continue, {}, 0, -1},
        {"empty BAK", 0, 0, "BAK", Flow::Continue, {}, 0, -1},
        {"empty DEL", 0, 0, "DEL", Flow::ReenterLoop, {}, 0, -1},
        {"one RDR", 1, 0, "RDR", Flow::ReenterLoop, {0, 9}, 1, 9},
        {"one NEX", 1, 0, "NEX", Flow::Continue, {0}, 0, 0},
        {"one BAK", 1, 0, "BAK", Flow::Continue, {0}, 0, 0},
        {"one DEL", 1, 0, "DEL", Flow::ReenterLoop, {}, 0, -1},
        {"first RDR", 3, 0, "RDR", Flow::ReenterLoop, {0, 1, 2, 9}, 3, 9},
        {"first NEX", 3, 0, "NEX", Flow::ReenterLoop, {0, 1, 2}, 1, 1},
        {"first BAK", 3, 0, "BAK", Flow::Continue, {0, 1, 2}, 0, 0},
        {"first DEL", 3, 0, "DEL", Flow::ReenterLoop, {1, 2}, 0, 1},
        {"last RDR", 3, 2, "RDR", Flow::ReenterLoop, {0, 1, 2, 9}, 3, 9},
        {"last NEX", 3, 2, "NEX", Flow::Continue, {0, 1, 2}, 2, 2},
        {"last BAK", 3, 2, "BAK", Flow::ReenterLoop, {0, 1, 2}, 1, 1},
        {"last DEL", 3, 2, "DEL", Flow::ReenterLoop, {0, 1}, 1, 1},
        {"middle DEL", 4, 2, "DEL", Flow::ReenterLoop, {0, 1, 3}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Materials m(c.count, c.shown);
        const std::string added = m.work_dir.file("added");
        m.write_material(added, 9);
        m.state.dialog_file_name = added;
        EXPECT_EQ(m.run(c.code), c.flow);
        std::vector<std::string> expected;
        // Index 9 stands for the added file without clashing, since no row starts with more than
        // four materials. The file is painted with colour(9), so the colour check below needs no
        // special case for it.
        for (int i : c.list)
            expected.push_back(i == 9 ? added : m.name(i));
        EXPECT_EQ(m.list(), expected);
        EXPECT_EQ(m.state.material_index, c.index);
        EXPECT_EQ(m.shown(), c.shown_colour < 0 ? white : Materials::colour(c.shown_colour));
        // The text counts from one while the index counts from zero, and an empty list reads 0 of
        // 0 although its index is 0 too.
        const std::string position = platform::number_text(expected.empty() ? 0 : c.index + 1);
        EXPECT_EQ(m.state.edit2->text(), position + "/" + platform::number_text(static_cast<float>(expected.size())));
    }
}

TEST(MaterialList, DiscardLeavesTheOldLastEntryOutsideTheList)
{
    // Starts on the last of three entries, so the discard has no later name to move down, and slot
    // 2 keeps its old name beyond the count.
    Materials m(3, 2);
    m.run("DEL");
    EXPECT_EQ(m.state.material_count, 2);
    EXPECT_EQ(m.state.material_files[2], m.name(2));
}

TEST(MaterialList, TheListGrowsPastItsFirstFiftyOneSlots)
{
    Materials m(0);
    // One file is loaded sixty times: a name already in the list is added again as an entry of its
    // own.
    m.write_material(m.work_dir.file("same"), 4);
    m.state.dialog_file_name = m.work_dir.file("same");
    for (int i = 0; i < 60; ++i)
        m.run("RDR");
    EXPECT_EQ(m.state.material_count, 60);
    EXPECT_EQ(m.state.material_index, 59);
    EXPECT_EQ(m.state.edit2->text(), " 60/ 60");
    // Discarding the last entry moves the index back from 59 to 58, the new last one.
    m.run("DEL");
    EXPECT_EQ(m.state.material_count, 59);
    EXPECT_EQ(m.state.material_index, 58);
}

TEST(MaterialList, ANewMaterialIsShownAtTheOldScrollPositionAndSelection)
{
    Materials m(2);
    // The sheets are two chips wide, so column 20 lies past their right edge. That is why the view
    // shows black below and not the second material's colour.
    m.state.material_scroll_x = 20;
    m.state.drag_end_col = 3;
    editor::enter_main_loop(m.state);
    m.run("NEX");
    EXPECT_EQ(m.state.material_scroll_x, 20);
    EXPECT_EQ(m.state.sel_right, 3);
    EXPECT_EQ(m.shown(), 0x000000u);  // beyond the 64-pixel sheet
}

// A float counts whole numbers exactly only up to 2^24: a list that long takes
// no more names, so that what it holds is what the settings file gets.
TEST(MaterialList, AListAsLongAsItsCountCanCountTakesNoMore)
{
    Materials m(1);
    // Only the count is raised, not the vector, so the unchanged vector size at the end proves
    // that the refused load stored no name.
    m.state.material_count = editor::max_material_count;
    m.state.dialog_file_name = m.name(5);
    EXPECT_EQ(m.run("RDR"), Flow::Continue);
    EXPECT_EQ(m.state.material_count, editor::max_material_count);
    EXPECT_EQ(m.state.material_index, 0);
    EXPECT_EQ(m.state.material_files.size(), static_cast<std::size_t>(editor::initial_material_slots));
}

}  // namespace
