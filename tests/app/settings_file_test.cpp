/*
 * Runs the program in a work folder with scripted dialog answers and compares QLX.INI, byte for
 * byte, with what END should write. A test that needs a settings file puts it in place before the
 * start, since start-up is when it is read. Commands go in through pending_command;
 * dispatch_command carries one out and returns whether the program goes on. END asks its question
 * and rewrites the file under both answers. The answer has to be set before the dispatch, because
 * the question is asked inside that call.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "app/exit_confirmation.h"
#include "app/settings_file.h"
#include "app/start_up.h"
#include "editor/main_loop.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

using editor::Flow;

std::string ini(const test::Program& p) { return test::read_bytes(p.work_dir.file("QLX.INI")); }

TEST(Settings, ExitAnsweredNoGoesOnAndWritesTheFileAnyway)
{
    test::Program p;
    p.start();
    p.dialogs().answer(platform::Answer::No);
    p.state.pending_command = "END";
    EXPECT_EQ(editor::dispatch_command(p.state), Flow::Continue);
    EXPECT_EQ(p.state.pending_command, "");
    EXPECT_EQ(ini(p), "END,\"\"\r\n");
    // Asserted rather than expected because calls[0] is read next. A size of one also shows that a
    // successful write brings up no message.
    ASSERT_EQ(p.dialogs().calls.size(), 1u);
    const auto& call = p.dialogs().calls[0];
    EXPECT_EQ(call.kind, platform::DialogCall::Kind::YesNo);
    EXPECT_EQ(call.title, "確認");
    EXPECT_EQ(call.text, "終了します、よろしいですか？");
}

TEST(Settings, ExitAnsweredYesEndsAfterWritingTheListAndTheSavedName)
{
    test::Program p;
    test::write_chip_sheet_bmp(p.work_dir.file("town.bmp"), 64, 64);
    test::write_chip_sheet_bmp(p.work_dir.file("cave.bmp"), 64, 64);
    // gone.bmp is listed but not created, so one name has no sheet behind it. If DEL rebuilt the
    // list from the sheets that loaded, this name would drop out of the bytes compared at the end.
    test::write_bytes(p.work_dir.file("QLX.INI"), "\"" + p.work_dir.file("town.bmp") + "\",\"" +
                                                      p.work_dir.file("cave.bmp") + "\",\"" +
                                                      p.work_dir.file("gone.bmp") + "\",END,\"\"\r\n");
    p.start();
    // The first name, town, is current after the start, so a single NEX reaches cave, the entry
    // DEL then takes out.
    p.state.pending_command = "NEX";
    editor::dispatch_command(p.state);
    editor::enter_main_loop(p.state);
    p.state.pending_command = "DEL";  // cave goes; gone stays though it never loaded
    editor::dispatch_command(p.state);
    editor::enter_main_loop(p.state);
    // SAV finds its target in dialog_file_name, and that name becomes the edit file: the field
    // written after END.
    p.state.dialog_file_name = p.work_dir.file("sheet1.bmp");
    p.state.pending_command = "SAV";
    editor::dispatch_command(p.state);

    p.dialogs().answer(platform::Answer::Yes);
    p.state.pending_command = "END";
    EXPECT_EQ(editor::dispatch_command(p.state), Flow::EndProgram);
    EXPECT_EQ(ini(p), "\"" + p.work_dir.file("town.bmp") + "\",\"" + p.work_dir.file("gone.bmp") + "\",END,\"" +
                          p.work_dir.file("sheet1.bmp") + "\"\r\n");
}

TEST(Settings, ReadingTakesTheNamesAndTheEditFileInEitherLayout)
{
    for (const char* text : {"\"a.bmp\",END,\"b.bmp\"\r\n", "\"a.bmp\"\r\nEND\r\n\"b.bmp\"\r\n", "a.bmp,END,b.bmp"}) {
        SCOPED_TRACE(text);
        test::Program p;
        test::write_bytes(p.work_dir.file("QLX.INI"), text);
        p.start();
        EXPECT_EQ(p.state.material_count, 1);
        EXPECT_EQ(p.state.material_files[0], "a.bmp");
        EXPECT_EQ(p.state.edit_file_name, "b.bmp");
    }
}

TEST(Settings, ATruncatedFileKeepsWhatWasRead)
{
    // Cut off before END, the names read so far count and the edit file stays empty. Cut off
    // inside the quoted edit file, what is there becomes the name, so an unclosed "e gives e.
    const struct {
        const char* text;
        int count;
        const char* edit;
    } cases[] = {{"", 0, ""}, {"\"a.bmp\",\"b.bmp\"", 2, ""}, {"\"a.bmp\",END", 1, ""}, {"\"a.bmp\",END,\"e", 1, "e"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::Program p;
        test::write_bytes(p.work_dir.file("QLX.INI"), c.text);
        p.start();
        EXPECT_EQ(p.state.material_count, c.count);
        EXPECT_EQ(p.state.edit_file_name, c.edit);
    }
}

// The chip size of one run comes back at the next start in the folder; the
// command line's takes the place of the file's, and a size the program does
// not work in gives the default, which leaves the file as it always was.
TEST(Settings, TheChipSizeComesBackAtTheNextStart)
{
    // A command_line of 0 stands for no size given, and an empty file string means no QLX.INI is
    // put in the folder.
    struct Case {
        const char* what;
        std::string file;  // QLX.INI at start-up
        int command_line;
        float chip;           // the size worked in
        std::string at_exit;  // QLX.INI then
    };
    const Case cases[] = {
        {"no file", "", 0, 32, "END,\"\"\r\n"},
        {"the file's", "\"a\",END,\"e\",CHIP,16\r\n", 0, 16, "\"a\",END,\"e\",CHIP,16\r\n"},
        {"the command line's", "\"a\",END,\"e\",CHIP,16\r\n", 48, 48, "\"a\",END,\"e\",CHIP,48\r\n"},
        {"back to the default", "END,\"\",CHIP,16\r\n", 32, 32, "END,\"\"\r\n"},
        {"out of range", "END,\"\",CHIP,300\r\n", 0, 32, "END,\"\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string written;
        {
            // The inner block destroys this program before the next one is built; written outlives
            // it and carries the bytes across.
            test::Program p;
            if (!c.file.empty())
                test::write_bytes(p.work_dir.file("QLX.INI"), c.file);
            app::start_up(p.state, p.form, {}, c.command_line);
            editor::enter_main_loop(p.state);
            EXPECT_EQ(p.state.chip_size, c.chip);
            p.dialogs().answer(platform::Answer::Yes);
            p.state.pending_command = "END";
            EXPECT_EQ(editor::dispatch_command(p.state), Flow::EndProgram);
            written = ini(p);
            EXPECT_EQ(written, c.at_exit);
        }
        test::Program next;
        test::write_bytes(next.work_dir.file("QLX.INI"), written);
        next.start();
        EXPECT_EQ(next.state.chip_size, c.chip);
    }
}

TEST(Settings, AFailedWriteKeepsTheOldFileTellsTheUserAndGoesOnAsAnswered)
{
    // The file's folder cannot take a new entry: QLX.INI is a directory here,
    // which stops root too.
    test::Program p;
    p.start();
    // A relative path resolves against the current directory, so this blocks the write only while
    // that is the folder the settings go to.
    QDir().mkdir("QLX.INI");
    p.dialogs().answer(platform::Answer::No);
    p.state.pending_command = "END";
    EXPECT_EQ(editor::dispatch_command(p.state), Flow::Continue);
    // The question comes first, then the message about the failed write, hence index 1 below.
    ASSERT_EQ(p.dialogs().calls.size(), 2u);
    EXPECT_EQ(p.dialogs().calls[1].kind, platform::DialogCall::Kind::Message);
    EXPECT_TRUE(QDir("QLX.INI").exists());

    // The write fails a second time here, yet Yes still ends the program.
    p.dialogs().answer(platform::Answer::Yes);
    p.state.pending_command = "END";
    EXPECT_EQ(editor::dispatch_command(p.state), Flow::EndProgram);
}

}  // namespace
