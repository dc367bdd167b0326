/*
 * Drives a whole program through simulated drags and checks where the dropped files end up: on the
 * edit view the first one replaces the edit sheet, elsewhere in the window they join the material
 * list. A test starts a program with known files, puts URLs into Qt mime data, drops that on the
 * form and then runs passes of the main loop, since a taken drop first waits as an event. Results
 * are read from the program state, from window pixels and from the recorded dialog calls. The
 * images are solid colours, so a single pixel tells which file a view shows.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QUrl>

#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "platform/bmp_builder.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

// Started with material a and edit sheet e, files a to d and e in the work
// folder, each a solid colour of its own.
struct Started : test::Program {
    Started()
    {
        for (const char* name : {"a", "b", "c", "d", "e"})
            test::write_solid_bmp(work_dir.file(name), 64, 64, colour(name));
        // The settings have to be on disk before start(), which brings the program up with
        // material a and edit sheet e.
        test::write_bytes(work_dir.file("QLX.INI"),
                          "\"" + work_dir.file("a") + "\",END,\"" + work_dir.file("e") + "\"\r\n");
        start();
    }
    static std::uint32_t colour(const std::string& name)
    {
        // Only the first letter counts: "a" gives 0x202020, "b" 0x404040, "e" 0xA0A0A0. Letters
        // past g would carry from one colour channel into the next. The empty name stands for a
        // blank white sheet.
        return name.empty() ? 0xFFFFFFu : 0x202020u * static_cast<std::uint32_t>(name[0] - 'a' + 1);
    }
    std::vector<std::string> list() const
    {
        // material_files has slots beyond the ones in use; only the first material_count entries
        // are the list.
        return {state.material_files.begin(),
                state.material_files.begin() + static_cast<std::ptrdiff_t>(state.material_count)};
    }
    // Samples 20 pixels in from the view's top left corner, which is at (8, 8) in the form; the
    // material view's corner is at (400, 8).
    std::uint32_t edit_view() const { return form.pixel(8 + 20, 8 + 20); }
    std::uint32_t material_view() const { return form.pixel(400 + 20, 8 + 20); }
};

// What a file manager offers: the URL list, and the names as text beside it.
struct Offer {
    std::vector<std::string> files;  // in the work folder
    std::vector<std::string> other_urls;
    // Leaves the URL list out, so that only the plain text names the files.
    bool no_list = false;
};
Offer files(std::vector<std::string> names) { return {std::move(names), {}, false}; }

// Puts the URLs of the work folder's files first and the other URLs after them. The text holds the
// file names alone, and it is set even without a URL list, which lets a case show that text is not
// taken for a file drop.
void fill(QMimeData& data, const Started& p, const Offer& offer)
{
    QList<QUrl> urls;
    QStringList text;
    for (const std::string& name : offer.files) {
        urls << QUrl::fromLocalFile(QString::fromStdString(p.work_dir.file(name)));
        text << QString::fromStdString(p.work_dir.file(name));
    }
    for (const std::string& url : offer.other_urls)
        urls << QUrl(QString::fromStdString(url));
    // An offer without names still sets a list, an empty one; that differs from setting none.
    if (!offer.no_list)
        data.setUrls(urls);
    data.setText(text.join('\n'));
}

TEST(FileDrops, FilesDroppedOnTheEditViewLoadTheFirstOneAndElsewhereJoinTheMaterialList)
{
    struct Case {
        const char* what;
        QPoint at;  // client pixels
        Offer offer;
        // Expected alike of the drag's entry, of the drop and of the event left for the loop.
        bool taken;
        std::string edit;                    // the edit file afterwards, in the work folder
        std::vector<std::string> materials;  // added after a
        std::vector<std::string> refused;    // as the messages name them
    };
    const QPoint edit_view{200, 150};
    const QPoint material_view{500, 100};
    // The points pin the edit view's edges: pixels 8 to 359 belong to it, while 7 and 360 already
    // count as elsewhere. After a refused first name on the edit view the second is not tried in
    // its place, whereas among materials the remaining names still join. One web address makes the
    // whole offer refused, even with a file beside it.
    const Case cases[] = {
        {"one file on the edit view", edit_view, files({"b"}), true, "b", {}, {}},
        {"several on the edit view: the first only", {8, 8}, files({"c", "b"}), true, "c", {}, {}},
        {"its last pixel", {359, 359}, files({"d"}), true, "d", {}, {}},
        {"a missing file: a blank sheet under its name", edit_view, files({"none.bmp"}), true, "none.bmp", {}, {}},
        {"one on the material view", material_view, files({"b"}), true, "e", {"b"}, {}},
        {"several beside the edit view, in order", {7, 100}, files({"c", "b", "d"}), true, "e", {"c", "b", "d"}, {}},
        {"on the edit view's scroll bar", {360, 100}, files({"b"}), true, "e", {"b"}, {}},
        {"on the text box", {560, 428}, files({"c"}), true, "e", {"c"}, {}},
        {"a refused name on the edit view", edit_view, files({"x\"y", "b"}), true, "e", {}, {"x\"y"}},
        {"refused names among materials",
         material_view,
         files({"c", "p\nq", "d", "r\rs"}),
         true,
         "e",
         {"c", "d"},
         {"p\nq", "r\rs"}},
        {"an empty list", edit_view, files({}), false, "e", {}, {}},
        {"text without a list", material_view, Offer{{"b"}, {}, true}, false, "e", {}, {}},
        {"a web address", material_view, Offer{{}, {"https://example.org/b.bmp"}, false}, false, "e", {}, {}},
        {"a file with a web address",
         edit_view,
         Offer{{"b"}, {"https://example.org/c.bmp"}, false},
         false,
         "e",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new program for each case, so that lists, undo steps and dialog calls start from the
        // same state.
        Started p;
        QMimeData data;
        fill(data, p, c.offer);
        const test::DragOutcome outcome = test::drag_and_drop(p.form, c.at.x(), c.at.y(), data);
        EXPECT_EQ(outcome.entered, c.taken);
        EXPECT_EQ(outcome.dropped, c.taken);
        // A taken drop leaves an event for the main loop, and the passes below work it off; a drop
        // turned down leaves nothing waiting.
        EXPECT_EQ(p.form.event_waiting(), c.taken);
        p.passes(2);

        EXPECT_EQ(p.state.edit_file_name, p.work_dir.file(c.edit));
        // The missing file shows white, which colour() gives for the empty name; its own first
        // letter would give some other value.
        EXPECT_EQ(p.edit_view(), Started::colour(c.edit == "none.bmp" ? "" : c.edit));
        // Loading a sheet adds one undo step, also when the file is missing; a drop that leaves e
        // in place adds none.
        EXPECT_EQ(p.state.edit_history.steps().size(), c.edit == "e" ? 0u : 1u);
        std::vector<std::string> list{p.work_dir.file("a")};
        for (const std::string& name : c.materials)
            list.push_back(p.work_dir.file(name));
        EXPECT_EQ(p.list(), list);
        // The last material added becomes the chosen one: c, b and d after a make a count of 4 and
        // index 3, and the view shows d.
        EXPECT_EQ(p.state.material_index, p.state.material_count - 1);
        EXPECT_EQ(p.material_view(), Started::colour(c.materials.empty() ? "a" : c.materials.back()));
        EXPECT_TRUE(p.state.waiting_material_files.empty());

        // The refused names of one drop share one box.
        const std::vector<platform::DialogCall>& calls = p.dialogs().calls;
        // Stops here on a wrong count, because calls[0] is read below.
        ASSERT_EQ(calls.size(), c.refused.empty() ? 0u : 1u);
        if (c.refused.empty())
            continue;
        // Full paths in the order dropped, one after the other with a line break between; the
        // message has to end with exactly this after a blank line.
        std::string names;
        for (const std::string& name : c.refused)
            names += (names.empty() ? "" : "\n") + p.work_dir.file(name);
        EXPECT_EQ(calls[0].kind, platform::DialogCall::Kind::Message);
        EXPECT_EQ(calls[0].title, "ファイル名");
        EXPECT_NE(calls[0].text.find("このファイル名は使えません。"), std::string::npos);
        EXPECT_TRUE(calls[0].text.ends_with("\n\n" + names));
    }
}

// A %00 in a dropped address would put a NUL in the name: the system would
// open (and a save overwrite) the file named by the bytes before it.
TEST(FileDrops, ANameWithANulByteIsRefusedWhereverItLands)
{
    for (const QPoint at : {QPoint{200, 150}, QPoint{500, 100}}) {
        SCOPED_TRACE(at.x());
        Started p;
        QMimeData data;
        // The URL is built from a string because %00 has to stay an escape until the program turns
        // the address into a file name.
        data.setUrls({QUrl(QString::fromStdString("file://" + p.work_dir.file("b") + "%00.png"))});
        // The drop itself is taken; the name is refused only when the loop gets to it.
        ASSERT_TRUE(test::drag_and_drop(p.form, at.x(), at.y(), data).dropped);
        p.passes(2);
        EXPECT_EQ(p.state.edit_file_name, p.work_dir.file("e"));
        EXPECT_EQ(p.list(), std::vector<std::string>{p.work_dir.file("a")});
        ASSERT_EQ(p.dialogs().calls.size(), 1u);
        EXPECT_EQ(p.dialogs().calls[0].title, "ファイル名");
        // The length 6 is given because a plain C string would end at the NUL and search for "b"
        // alone. The message must show the name with its NUL and what follows.
        EXPECT_NE(p.dialogs().calls[0].text.find(std::string("b\0.png", 6)), std::string::npos);
    }
}

TEST(FileDrops, ALoadedDropIsOneStepThatUndoTakesBackWithItsName)
{
    Started p;
    QMimeData data;
    fill(data, p, files({"b"}));
    test::drag_and_drop(p.form, 100, 100, data);
    p.passes(2);
    ASSERT_EQ(p.edit_view(), Started::colour("b"));
    ASSERT_EQ(p.state.edit_history.steps().size(), 1u);
    EXPECT_EQ(p.state.edit_history.steps()[0].kind, editor::StepKind::Load);

    // Undo asks for the loop to be entered again, so the test does that by hand and then runs a
    // pass before it reads the view.
    p.state.pending_command = "UND";
    EXPECT_EQ(editor::dispatch_command(p.state), editor::Flow::ReenterLoop);
    editor::enter_main_loop(p.state);
    p.pass();
    EXPECT_EQ(p.edit_view(), Started::colour("e"));
    EXPECT_EQ(p.state.edit_file_name, p.work_dir.file("e"));
}

TEST(FileDrops, MaterialsDroppedWhileTheLoopReentersStillJoinTheList)
{
    // 素材 ≫ and a drop in the same pause: the loop entry drops the drop's
    // command, but not the files.
    Started p;
    // Gives the list a second entry by hand, so that the button has a material d to move on to
    // while a is shown.
    p.state.material_files[1] = p.work_dir.file("d");
    p.state.material_count = 2;
    QMimeData data;
    fill(data, p, files({"b", "c"}));
    // Posted ahead of the drop, so the first pass handles the button and re-enters the loop with
    // the dropped files still waiting.
    p.form.post_event("BUTTON118_ON");
    test::drag_and_drop(p.form, 500, 100, data);
    EXPECT_EQ(p.pass(), static_cast<int>(editor::Flow::ReenterLoop));
    EXPECT_EQ(p.material_view(), Started::colour("d"));
    p.passes(2);
    // The files come after d, in the order dropped, and the last of them is then shown.
    EXPECT_EQ(p.list(), (std::vector<std::string>{p.work_dir.file("a"), p.work_dir.file("d"), p.work_dir.file("b"),
                                                  p.work_dir.file("c")}));
    EXPECT_EQ(p.material_view(), Started::colour("c"));
    EXPECT_TRUE(p.dialogs().calls.empty());
}

// A folder of tiles: bitmaps and a PNG in mixed name order, a text file, a
// PNG's name on text, images too large to load (a PNG claiming 65535 x 65535
// pixels, a bitmap 40000 x 40000), a subfolder with an image of its own.
void make_tiles(const Started& p)
{
    const std::string tiles = p.work_dir.file("tiles");
    // Creates tiles along with sub, as mkpath makes the missing parents too.
    QDir().mkpath(QString::fromStdString(tiles + "/sub"));
    // A colour for each image shows later which one landed where in the packed sheet.
    test::write_solid_bmp(tiles + "/t10.bmp", 64, 64, 0x101010);
    test::write_solid_bmp(tiles + "/t2.bmp", 64, 64, 0x202020);
    QImage png(64, 64, QImage::Format_ARGB32);
    png.fill(QColor(0x30, 0x30, 0x30));
    // The suffix is in capitals to show that its case does not matter. A failed ASSERT returns
    // from this function only, which is why it has to return void.
    ASSERT_TRUE(png.save(QString::fromStdString(tiles + "/t1.PNG"), "PNG"));
    test::write_bytes(tiles + "/readme.txt", "tiles\n");
    test::write_bytes(tiles + "/fake.png", "not an image");
    // The length is passed because the bytes contain NULs, at the first of which a plain C string
    // would end.
    test::write_bytes(tiles + "/t3.png",
                      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xff\xff\0\0\xff\xff\x08\x02\0\0\0"
                                  "\x39\x67\x4e\x07\0\0\0\0IEND\xae\x42\x60\x82",
                                  45));
    test::bmp::Layout huge;
    huge.width = huge.height = 40000;
    const test::bmp::Bytes huge_bmp = test::bmp::build(huge);
    test::write_bytes(tiles + "/t4.bmp", std::string(huge_bmp.begin(), huge_bmp.end()));
    test::write_solid_bmp(tiles + "/sub/s.bmp", 64, 64, 0x404040);
    // Not really empty: it holds a file, but no image.
    QDir().mkpath(QString::fromStdString(p.work_dir.file("empty")));
    test::write_bytes(p.work_dir.file("empty/notes.txt"), "none here\n");
}

TEST(FileDrops, AFolderDroppedWithShiftJoinsAsOneMaterialPackedFromItsImages)
{
    Started p;
    make_tiles(p);
    QMimeData data;
    fill(data, p, files({"tiles", "b"}));
    // Shift held at the drop is what keeps the folder as one entry; without it the images join one
    // by one, as the next test shows.
    test::drag_and_drop(p.form, 500, 100, data, Qt::CopyAction, Qt::ShiftModifier);
    p.passes(2);
    // The folder is one name in the list, the file beside it another.
    EXPECT_EQ(p.list(),
              (std::vector<std::string>{p.work_dir.file("a"), p.work_dir.file("tiles"), p.work_dir.file("b")}));
    EXPECT_TRUE(p.dialogs().calls.empty());
    // Shown: t1, t2 and t10 of 64 x 64 pixels each take 2 x 2 chips, two
    // images across; the sub folder and the files that are no image stay out.
    p.dispatch("BAK");
    const platform::Bitmap& sheet = p.state.material_bitmap;
    // Three images, two across, need two rows, so 2 x 64 pixels each way. t1 is at the top left,
    // t2 to its right, t10 below t1, and the fourth place stays clear.
    ASSERT_EQ(sheet.width(), 128);
    ASSERT_EQ(sheet.height(), 128);
    EXPECT_EQ(sheet.pixel(10, 10), 0xFF303030u);
    EXPECT_EQ(sheet.pixel(64 + 10, 10), 0xFF202020u);
    EXPECT_EQ(sheet.pixel(10, 64 + 10), 0xFF101010u);
    EXPECT_EQ(sheet.pixel(64 + 10, 64 + 10), 0u) << "transparent where no image lands";
}

TEST(FileDrops, AFolderStandsForTheImagesDirectlyInItInNameOrder)
{
    struct Case {
        const char* what;
        QPoint at;
        std::vector<std::string> dropped;
        std::vector<std::string> materials;  // added after a
        std::string message;                 // the one message's title, or none
    };
    const QPoint material_view{500, 100};
    // Numbers in names count by value, so t2 comes before t10. The files in tiles that cannot be
    // loaded are left out without a message, and sub is not searched unless it is dropped itself.
    // A folder without images brings a message, yet the file c beside it still joins.
    const Case cases[] = {
        {"a folder", material_view, {"tiles"}, {"tiles/t1.PNG", "tiles/t2.bmp", "tiles/t10.bmp"}, ""},
        {"a file and a folder, in order", material_view, {"b", "tiles/sub"}, {"b", "tiles/sub/s.bmp"}, ""},
        {"a folder with no image", material_view, {"empty", "c"}, {"c"}, "素材の読込"},
        {"a folder on the edit view", {100, 100}, {"tiles"}, {}, "編集ファイルの読込"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Started p;
        make_tiles(p);
        QMimeData data;
        fill(data, p, files(c.dropped));
        test::drag_and_drop(p.form, c.at.x(), c.at.y(), data);
        p.passes(2);

        std::vector<std::string> list{p.work_dir.file("a")};
        for (const std::string& name : c.materials)
            list.push_back(p.work_dir.file(name));
        EXPECT_EQ(p.list(), list);
        EXPECT_EQ(p.state.material_index, p.state.material_count - 1);
        // Holds for every case: a folder does not replace the edit sheet, not even when dropped on
        // the edit view.
        EXPECT_EQ(p.state.edit_file_name, p.work_dir.file("e"));
        EXPECT_EQ(p.edit_view(), Started::colour("e"));
        const std::vector<platform::DialogCall>& calls = p.dialogs().calls;
        ASSERT_EQ(calls.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(calls[0].kind, platform::DialogCall::Kind::Message);
            EXPECT_EQ(calls[0].title, c.message);
            // In both cases with a message the folder was dropped first, so front() is the path
            // that the message has to end with.
            EXPECT_TRUE(calls[0].text.ends_with("\n\n" + p.work_dir.file(c.dropped.front()))) << calls[0].text;
        }
    }
}

}  // namespace
