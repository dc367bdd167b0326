#include <gtest/gtest.h>

#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input/file_dialogs.h"
#include "platform/files/file_filter.h"
#include "platform/window/dialogs.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

using Kind = platform::DialogCall::Kind;

TEST(FileNamePart, FollowsTheLastSlash)
{
    struct Case {
        const char* path;
        const char* part;
    };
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

// Bitmap files first, as the dialogs open on them, then PNG, then one type
// for each other reader the loader has, then all files; no suffix twice.
TEST(SheetFileFilter, ListsEveryTypeTheLoaderReadsBetweenBitmapFilesAndAllFiles)
{
    const std::vector<platform::FileType> types = platform::parse_file_filter(input::sheet_file_filter());
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types.front().label, "ビットマップファイル(*.BMP)");
    EXPECT_EQ(types[1].label, "PNGファイル(*.PNG)");
    EXPECT_EQ(types.back().label, "すべてのファイル(*.*)");
    EXPECT_EQ(types.back().patterns, std::vector<std::string>{"*.*"});

    std::set<std::string> patterns;
    for (std::size_t i = 0; i + 1 < types.size(); ++i)
        for (const std::string& pattern : types[i].patterns)
            EXPECT_TRUE(patterns.insert(pattern).second) << pattern << " twice";
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        EXPECT_EQ(patterns.count("*." + format.toUpper().toStdString()), 1u) << format.toStdString();
    // One type for both names of a JPEG file, named by the longer.
    if (!QImageReader::supportedImageFormats().contains("jpeg"))
        return;
    const auto jpeg = std::find_if(types.begin(), types.end(),
                                   [](const platform::FileType& type) { return type.label.starts_with("JPEG"); });
    ASSERT_NE(jpeg, types.end());
    EXPECT_EQ(jpeg->label, "JPEGファイル(*.JPG,*.JPEG)");
    EXPECT_EQ(jpeg->patterns, (std::vector<std::string>{"*.JPG", "*.JPEG"}));
}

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
    const std::string long_name(300, 'n');
    struct Case {
        const char* event;
        std::string edit_file_name;
        Kind kind;
        const char* title;
        std::string proposed;
        int flag;
    };
    const Case cases[] = {
        {"BUTTON1_ON", "/home/user/maps/town.bmp", Kind::OpenFile, "素材の読込", "*.*", 1},
        {"BUTTON122_ON", "/home/user/maps/town.bmp", Kind::OpenFile, "編集ファイルの読込", "*.*", 1},
        {"BUTTON89_ON", "/home/user/maps/town.bmp", Kind::SaveFile, "編集ファイルの保存", "town.bmp", 0},
        {"BUTTON89_ON", "", Kind::SaveFile, "編集ファイルの保存", "", 0},
        {"BUTTON89_ON", "/tmp/" + long_name, Kind::SaveFile, "編集ファイルの保存", long_name, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.event << " with edit file " << c.edit_file_name.substr(0, 40));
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
    const Case cases[] = {
        {"BUTTON1_ON", "/tmp/say \"hi\".bmp"},
        {"BUTTON122_ON", "/tmp/two\nlines.bmp"},
        {"BUTTON89_ON", "/tmp/return\r.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        p.dialogs().calls.clear();
        p.state.pending_command = "COP";
        p.dialogs().answer_file(c.name);
        raise(c.event);
        EXPECT_EQ(p.state.pending_command, "");
        EXPECT_EQ(p.state.dialog_file_name, std::optional<std::string>());
        ASSERT_EQ(p.dialogs().calls.size(), 2u);
        const platform::DialogCall& message = p.dialogs().calls[1];
        EXPECT_EQ(message.kind, Kind::Message);
        EXPECT_EQ(message.title, "ファイル名");
        EXPECT_NE(message.text.find(c.name), std::string::npos) << message.text;
    }
}

}  // namespace
