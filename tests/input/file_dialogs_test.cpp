/*
 * Checks the names, filters and questions around the file dialogs, and the tileset save that a
 * chosen name can lead to. The first tests call the input functions directly with tables of cases.
 * Those on DialogFixture queue an answer, raise a button's event and compare the recorded dialog
 * calls with the state left behind; the answer has to be queued first, because the dialog opens
 * while the event is dispatched. The last test saves and loads real files through a sheet rig and
 * compares bytes and pixels.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input/file_dialogs.h"
#include "platform/files/file_filter.h"
#include "platform/image/bitmap.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"
#include "support/program.h"
#include "support/sheet_rig.h"

namespace {

using Kind = platform::DialogCall::Kind;

TEST(FileNamePart, FollowsTheLastSlash)
{
    struct Case {
        const char* path;
        const char* part;
    };
    // The part is whatever follows the last slash, so a path that ends in one gives an empty part,
    // and a path without one comes back whole.
    const Case cases[] = {
        {"/home/user/maps/town.bmp", "town.bmp"},
        {"town.bmp", "town.bmp"},
        {"/home/user/maps/", ""},
        {"", ""},
        {"/", ""},
        {"maps/town", "town"},
        {"C:\\maps\\town.bmp", "C:\\maps\\town.bmp"},  // only "/" separates here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(input::file_name_part(c.path), c.part);
    }
}

TEST(ShownFileName, UntitledOnlyWithoutAName)
{
    using input::NameShown;
    struct Case {
        const char* name;
        NameShown shown;
        const char* text;
    };
    // Whether to show 無題 has to be decided on the whole name before it is cut down. Decided on the
    // part, the last case would wrongly count as untitled.
    const Case cases[] = {
        {"", NameShown::WholeName, "無題"},
        {"", NameShown::FileNamePart, "無題"},
        {"/home/user/maps/town.bmp", NameShown::WholeName, "/home/user/maps/town.bmp"},
        {"/home/user/maps/town.bmp", NameShown::FileNamePart, "town.bmp"},
        {"/home/user/maps/", NameShown::FileNamePart, ""},  // a name, though its part is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input::shown_file_name(c.name, c.shown), c.text);
    }
}

// Every type the loader reads first, as the dialogs open on it; then bitmap
// files, PNG, one type for each other reader the loader has, Tiled tilesets,
// and all files; no suffix twice among the single types.
TEST(SheetFileFilter, OpensOnEveryTypeTheLoaderReadsThenListsEachOne)
{
    const std::vector<platform::FileType> types = platform::parse_file_filter(input::sheet_file_filter());
    // Five is the least the list can hold: the collected type, bitmap, PNG, tileset and all files.
    // The check stops the test before the fixed positions below are read.
    ASSERT_GE(types.size(), 5u);
    EXPECT_TRUE(types.front().label.starts_with("すべての画像ファイル(*.BMP,*.PNG,")) << types.front().label;
    EXPECT_EQ(types[1].label, "ビットマップファイル(*.BMP)");
    EXPECT_EQ(types[2].label, "PNGファイル(*.PNG)");
    EXPECT_EQ(types[types.size() - 2].label, "Tiled タイルセット(*.TSX)");
    EXPECT_EQ(types.back().label, "すべてのファイル(*.*)");
    EXPECT_EQ(types.back().patterns, std::vector<std::string>{"*.*"});

    std::set<std::string> patterns;
    std::vector<std::string> every_single_type;
    // Runs from 1 to size - 2, leaving out the collected type in front and *.* at the end; with
    // five types it visits 1, 2 and 3.
    for (std::size_t i = 1; i + 1 < types.size(); ++i)
        for (const std::string& pattern : types[i].patterns) {
            // insert reports false in second when the pattern is already in the set, which means
            // two types claim the same suffix.
            EXPECT_TRUE(patterns.insert(pattern).second) << pattern << " twice";
            every_single_type.push_back(pattern);
        }
    EXPECT_EQ(types.front().patterns, every_single_type) << "the first type lists the others, in their order";
    // Qt's list depends on the image plugins installed, so the expected suffixes are taken from it
    // at run time. It gives them in lower case: "png" becomes "*.PNG" and must have been found
    // among the single types.
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        EXPECT_EQ(patterns.count("*." + format.toUpper().toStdString()), 1u) << format.toStdString();
    // One type for both names of a JPEG file, named by the longer.
    if (!QImageReader::supportedImageFormats().contains("jpeg"))
        return;
    // Reached only when Qt can read JPEG. The type is looked up by its label because its place
    // depends on which other readers there are.
    const auto jpeg = std::find_if(types.begin(), types.end(),
                                   [](const platform::FileType& type) { return type.label.starts_with("JPEG"); });
    ASSERT_NE(jpeg, types.end());
    EXPECT_EQ(jpeg->label, "JPEGファイル(*.JPG,*.JPEG)");
    EXPECT_EQ(jpeg->patterns, (std::vector<std::string>{"*.JPG", "*.JPEG"}));
}

// Starts a program for each test. raise handles one event without a pass, so the test sees what
// the handler posted before the main loop acts on it.
struct DialogFixture : ::testing::Test {
    test::Program p;

    void SetUp() override { p.start(); }

    void raise(const char* event)
    {
        p.form.post_event(event);
        p.form.dispatch_one_event();
    }
};

TEST_F(DialogFixture, EachButtonOpensItsDialog)
{
    // Longer than the 255 bytes Linux file systems commonly allow for one name, to show that the
    // proposed name is passed on uncut.
    const std::string long_name(300, 'n');
    struct Case {
        const char* event;
        std::string edit_file_name;
        Kind kind;
        const char* title;
        std::string proposed;
        int flag;
    };
    // Opening proposes "*.*" whatever file is being edited. Saving proposes the part of the edit
    // file's name after the last slash, or nothing when there is no name.
    const Case cases[] = {
        {"BUTTON1_ON", "/home/user/maps/town.bmp", Kind::OpenFile, "素材の読込", "*.*", 1},
        {"BUTTON122_ON", "/home/user/maps/town.bmp", Kind::OpenFile, "編集ファイルの読込", "*.*", 1},
        {"BUTTON89_ON", "/home/user/maps/town.bmp", Kind::SaveFile, "編集ファイルの保存", "town.bmp", 0},
        {"BUTTON89_ON", "", Kind::SaveFile, "編集ファイルの保存", "", 0},
        {"BUTTON89_ON", "/tmp/" + long_name, Kind::SaveFile, "編集ファイルの保存", long_name, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.event << " with edit file " << c.edit_file_name.substr(0, 40));
        // The cases share one program, so earlier calls are dropped for the count below to cover
        // this case alone.
        p.dialogs().calls.clear();
        p.state.edit_file_name = c.edit_file_name;
        p.dialogs().answer_cancel();
        raise(c.event);
        ASSERT_EQ(p.dialogs().calls.size(), 1u);
        const platform::DialogCall& call = p.dialogs().calls[0];
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.title, c.title);
        EXPECT_EQ(call.proposed_name, c.proposed);
        EXPECT_EQ(call.filter, input::sheet_file_filter());
        EXPECT_EQ(call.flag, c.flag);
    }
}

TEST_F(DialogFixture, NameTheSettingsFileCannotHoldIsRefused)
{
    struct Case {
        const char* event;
        std::string name;
    };
    // The settings file keeps each name between quotes on a line, so a quote or a line break
    // inside a name would end it early. Each button gets one of the three characters.
    const Case cases[] = {
        {"BUTTON1_ON", "/tmp/say \"hi\".bmp"},
        {"BUTTON122_ON", "/tmp/two\nlines.bmp"},
        {"BUTTON89_ON", "/tmp/return\r.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        p.dialogs().calls.clear();
        // A leftover command, which a refusal must clear just as a cancelled dialog does.
        p.state.pending_command = "COP";
        p.dialogs().answer_file(c.name);
        raise(c.event);
        EXPECT_EQ(p.state.pending_command, "");
        EXPECT_EQ(p.state.dialog_file_name, std::optional<std::string>());
        // The name is refused only after it is chosen: the first call is the file dialog, the
        // second the message about the name.
        ASSERT_EQ(p.dialogs().calls.size(), 2u);
        const platform::DialogCall& message = p.dialogs().calls[1];
        EXPECT_EQ(message.kind, Kind::Message);
        EXPECT_EQ(message.title, "ファイル名");
        EXPECT_NE(message.text.find(c.name), std::string::npos) << message.text;
    }
}

}  // namespace

namespace {

// A name ending in .tsx saves an image beside it too: one of that name that
// is not the sheet's own is replaced only once the user says so, as the
// dialog asks for the file chosen; no goes back to the dialog.
TEST_F(DialogFixture, ATilesetsImageIsReplacedOnlyAfterTheQuestion)
{
    const std::string tsx = p.work_dir.file("town.tsx");
    const std::string png = p.work_dir.file("town.png");
    struct Case {
        const char* what;
        bool image_there;
        std::string edit_file_name;
        std::optional<platform::Answer> answer;  // none: not asked
        bool posted;
    };
    // The question depends on two things: whether the image exists, and whether it belongs to the
    // sheet. It belongs when the edit file is town.png itself or town.tsx, whose image it is, and
    // is then replaced without asking.
    const Case cases[] = {
        {"no image there", false, "", std::nullopt, true},
        {"another file there, yes", true, p.work_dir.file("other.bmp"), platform::Answer::Yes, true},
        {"another file there, no", true, "", platform::Answer::No, false},
        {"the sheet's own image", true, png, std::nullopt, true},
        {"the sheet's own tileset", true, tsx, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The work folder is shared by all cases, so the image of the case before has to go first.
        std::remove(png.c_str());
        if (c.image_there)
            test::write_bytes(png, "not ours");
        p.state.edit_file_name = c.edit_file_name;
        p.dialogs().calls.clear();
        p.dialogs().answer_file(tsx);
        // Answers are queued in the order the dialogs ask for them: the file first, then yes or
        // no. Nothing is queued for the dialog that opens again after a no.
        if (c.answer)
            p.dialogs().answer(*c.answer);
        raise("BUTTON89_ON");
        const std::vector<platform::DialogCall>& calls = p.dialogs().calls;
        ASSERT_GE(calls.size(), 1u);
        // calls[1] may be read only when a question was expected, and the size is asserted again
        // before it is.
        if (c.answer) {
            ASSERT_GE(calls.size(), 2u);
            EXPECT_EQ(calls[1].kind, Kind::YesNo);
            EXPECT_EQ(calls[1].title, "編集ファイルの保存");
            EXPECT_EQ(calls[1].text, "town.png already exists.\nDo you want to replace it?");
            EXPECT_EQ(calls[1].default_answer, platform::Answer::No);
        }
        if (c.answer == platform::Answer::No) {
            ASSERT_EQ(calls.size(), 3u) << "back to the dialog";
            EXPECT_EQ(calls[2].kind, Kind::SaveFile);
            EXPECT_EQ(calls[2].proposed_name, tsx) << "in the folder chosen";
        } else {
            EXPECT_EQ(calls.size(), c.answer ? 2u : 1u);
        }
        // The yes case leaves SAV and the tileset's name in the state, so the no case after it
        // also shows that both are cleared.
        EXPECT_EQ(p.state.pending_command, c.posted ? "SAV" : "");
        EXPECT_EQ(p.state.dialog_file_name, c.posted ? std::optional(tsx) : std::nullopt);
        if (c.image_there) {
            EXPECT_EQ(test::read_bytes(png), "not ours") << "the dialog writes nothing";
        }
    }
}

// Saved as a tileset, the sheet is saved so again by Ctrl+S: the image and
// the tileset, without a dialog.
TEST(TilesetSave, CtrlSWritesTheImageAndTheTilesetAgain)
{
    test::SheetRig r;
    r.select(0, 0, 0, 0);
    const std::string tsx = r.p.work_dir.file("town.tsx");
    const std::string png = r.p.work_dir.file("town.png");
    r.run("SAV", tsx);
    EXPECT_EQ(r.state.edit_file_name, tsx);
    const std::string first_tileset = test::read_bytes(tsx);
    // The tileset names its image without a folder, since the two lie side by side.
    EXPECT_NE(first_tileset.find("source=\"town.png\""), std::string::npos) << first_tileset;
    EXPECT_NE(first_tileset.find("tilewidth=\"32\""), std::string::npos) << first_tileset;
    const std::string first_image = test::read_bytes(png);
    // An image that was never written could also differ from the later one, so the first must hold
    // something for the comparison after the stroke to mean anything.
    ASSERT_FALSE(first_image.empty());

    r.stroke({{1, 1}});
    r.p.dialogs().calls.clear();
    // The save must take its target from edit_file_name, as no name is passed with the command.
    r.run("KSV");
    EXPECT_TRUE(r.p.dialogs().calls.empty()) << "no dialog";
    EXPECT_EQ(r.state.edit_file_name, tsx);
    EXPECT_NE(test::read_bytes(png), first_image) << "the image as painted";
    // Painting changes the image only. The tileset records such things as the image's name and the
    // tile size, which a stroke leaves alone, so it must come out byte for byte the same.
    EXPECT_EQ(test::read_bytes(tsx), first_tileset);
    platform::Bitmap loaded;
    loaded.load(tsx);
    // With 32-pixel tiles, 32 + 5 = 37 lies in column 1 and row 1, the tile the stroke painted.
    // Loading the .tsx must therefore give the pixels of the newly saved image, not the first one.
    EXPECT_EQ(loaded.pixel(32 + 5, 32 + 5), r.edit(32 + 5, 32 + 5));

    // And as a material, the tileset stands for its image.
    r.run("RDR", tsx);
    // The same pixel is compared again, this time after the tileset was read by the material
    // command instead of directly by a Bitmap.
    EXPECT_EQ(r.state.material_bitmap.pixel(32 + 5, 32 + 5), r.edit(32 + 5, 32 + 5));
}

}  // namespace
