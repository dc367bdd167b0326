#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_format.h"
#include "editor/main_loop.h"
#include "editor/unsaved_changes.h"
#include "faults/failing_calls.h"
#include "fuzz/seeds.h"
#include "platform/image/bitmap.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"
#include "support/program.h"

#include <QWidget>

namespace {

using Names = std::vector<std::string>;
using Arm = std::function<std::unique_ptr<test::FailingCall>(const std::string& path)>;

constexpr std::uint32_t white = 0xFFFFFFFFu;

std::string seed(const std::vector<fuzz::Seed>& seeds, const std::string& name)
{
    for (const fuzz::Seed& s : seeds)
        if (s.name == name)
            return s.bytes;
    throw std::runtime_error("no seed " + name);
}

int messages(test::Program& p)
{
    int n = 0;
    for (const auto& call : p.dialogs().calls)
        n += call.kind == platform::DialogCall::Kind::Message;
    return n;
}

std::string kind(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return "missing";
    if (S_ISLNK(info.st_mode))
        return "link";
    if (S_ISFIFO(info.st_mode))
        return "pipe";
    if (S_ISDIR(info.st_mode))
        return "folder";
    return "file of " + std::to_string(info.st_size) + " bytes";
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A sheet file, made in the working directory under `name`.
struct LoaderCase {
    const char* name;
    std::function<std::string(const std::string& dir)> make;  // returns the path to name
    Arm arm;                                                  // a failure while the sheets load, if any
};

// Whatever the file, both loaders put a blank sheet in its place, keep its
// name, report nothing, and the program goes on.
TEST(HostileFiles, EachLoaderGivesABlankSheetAndKeepsTheName)
{
    const auto bitmaps = fuzz::bitmap_seeds();
    auto file = [](const char* name, std::string bytes) {
        return [name, bytes](const std::string& dir) {
            test::write_bytes(dir + "/" + name, bytes);
            return dir + "/" + name;
        };
    };
    auto chip_sheet = [](const std::string& dir) {
        test::write_chip_sheet_bmp(dir + "/sheet.bmp", 64, 64);
        return dir + "/sheet.bmp";
    };
    std::string half_sheet;
    {
        test::ScopedWorkDir scratch;
        half_sheet = test::read_bytes(chip_sheet(scratch.path()));
        half_sheet.resize(half_sheet.size() / 2);
    }
    const std::vector<LoaderCase> cases = {
        {"a named pipe without a writer",
         [](const std::string& dir) {
             ::mkfifo((dir + "/pipe.bmp").c_str(), 0600);
             return dir + "/pipe.bmp";
         },
         nullptr},
        {"a device without end", [](const std::string&) { return std::string("/dev/zero"); }, nullptr},
        {"a folder",
         [](const std::string& dir) {
             ::mkdir((dir + "/folder.bmp").c_str(), 0700);
             return dir + "/folder.bmp";
         },
         nullptr},
        {"a file that cannot be opened", chip_sheet,
         [](const std::string& path) { return std::make_unique<test::FailingCall>(test::Call::open, path, EACCES); }},
        {"a file cut short while it is read", chip_sheet,
         [](const std::string& path) {
             return std::make_unique<test::FailingCall>(test::Call::truncate_after_mmap, path);
         }},
        {"a bitmap cut short", file("half.bmp", half_sheet), nullptr},
        {"RLE claiming more than the limit", file("claim.bmp", seed(bitmaps, "rle8_claim_past_limit.bmp")), nullptr},
        {"78 bytes of XBM claiming 16384 x 16384",
         file("claim.xbm", "#define a_width 16384\n#define a_height 16384\nstatic char a_bits[] = {\n0x00 };\n"),
         nullptr},
        {"a PNG header claiming 16384 x 16384",
         file("claim.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x40\0\0\0\x40\0\x08\x02\0\0\0", 29)),
         nullptr},
        {"a PGM header claiming 16384 x 16384", file("claim.pgm", "P5\n# comment\n16384 16384\n255\n\x01\x02"),
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Program p;
        const std::string path = c.make(p.work_dir.path());
        test::write_bytes("QLX.INI", "\"" + path + "\",END,\"" + path + "\"\r\n");
        {
            const auto failing = c.arm ? c.arm(path) : nullptr;
            p.start();
            if (failing) {
                EXPECT_GT(failing->hits(), 0);
            }
        }
        for (const platform::Bitmap* sheet : {&p.state.material_bitmap, &p.state.edit_bitmap}) {
            ASSERT_TRUE(sheet->holds_image());
            EXPECT_EQ(sheet->width(), 512);
            EXPECT_EQ(sheet->height(), 512);
            EXPECT_EQ(sheet->pixel(0, 0), white);
            EXPECT_EQ(sheet->pixel(511, 511), white);
        }
        EXPECT_EQ(p.state.material_count, 1);
        EXPECT_EQ(p.state.material_files[0], path);
        EXPECT_EQ(p.state.edit_file_name, path);
        EXPECT_EQ(messages(p), 0);
        p.pass();
    }
}

// Running out of memory while a sheet is decoded is a load failure like any
// other, for our decoder and for the toolkit's. Tried in a child process with
// a small address space; the sanitizers end a process whose allocation fails,
// so there it cannot be tried.
TEST(HostileFiles, RunningOutOfMemoryWhileLoadingIsALoadFailure)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers end the process on a failed allocation";
#endif
    test::ScopedWorkDir dir;
    // Valid and within the limits, but each needs about 500 MB or more.
    test::write_bytes(dir.file("rle.bmp"), seed(fuzz::bitmap_seeds(), "rle8_deltas_1024.bmp"));
    std::string rle = test::read_bytes(dir.file("rle.bmp"));
    rle[18] = 0;  // width 16384 (from 1024), little endian at offset 18
    rle[19] = 0x40;
    rle[22] = 0;
    rle[23] = 0x40;
    test::write_bytes(dir.file("rle.bmp"), rle);
    test::write_bytes(dir.file("big.xbm"),
                      "#define a_width 11000\n#define a_height 11000\nstatic char a_bits[] = {\n0x00 };\n");

    for (const char* name : {"rle.bmp", "big.xbm"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = std::size_t{256} << 20;  // far less than the image needs, more than the process has
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(f);
            }
            limit.rlim_cur += static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
            ::setrlimit(RLIMIT_AS, &limit);
            platform::Bitmap bitmap;
            try {
                bitmap.load(path);
            } catch (const platform::RuntimeError&) {
                ::_exit(bitmap.holds_image() ? 3 : 0);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it loaded, 2: another exception, 3: the object holds an image";
    }
}

// A file whose size reads as 0 though it holds gigabytes (a pseudo file) is
// read no further than an image that begins as it does could need: here not
// past what shows it is no image. Measured in a child by its peak memory.
TEST(HostileFiles, AFileOfNoSizeIsReadNoFurtherThanAnImageCouldNeed)
{
    if (::access("/proc/self/pagemap", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/pagemap to read";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        platform::Bitmap bitmap;
        try {
            bitmap.load("/proc/self/pagemap");
        } catch (const platform::RuntimeError&) {
            rusage after{};
            ::getrusage(RUSAGE_SELF, &after);
            ::_exit(after.ru_maxrss - before.ru_maxrss < 64 * 1024 ? 0 : 3);  // KiB
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it loaded, 3: it took more than 64 MB to refuse";
}

struct SettingsCase {
    const char* name;
    std::function<void(const std::string& dir)> make;  // makes QLX.INI in dir
    Arm arm;                                           // a failure while it is read, if any
    Names materials;
    std::string edit_file;
    bool reported;  // told at start-up, and the file left as it was at exit
};

// What the settings reader makes of hostile files: names kept, or a message at
// start-up, an empty list, and the file left as it is at exit (with the reason).
TEST(HostileFiles, TheSettingsReaderKeepsNamesOrLeavesTheFileAlone)
{
    auto text = [](std::string bytes) {
        return [bytes](const std::string& dir) { test::write_bytes(dir + "/QLX.INI", bytes); };
    };
    const auto seeds = fuzz::settings_seeds();
    const std::vector<SettingsCase> cases = {
        {"no settings file", [](const std::string&) {}, nullptr, {}, "", false},
        {"a byte order mark",
         text(seed(seeds, "byte_order_mark.ini")),
         nullptr,
         {"/chips/town.bmp"},
         "/maps/sheet1.bmp",
         false},
        {"tabs before quotes",
         text(seed(seeds, "tab_before_quote.ini")),
         nullptr,
         {"/chips/town.bmp", "/chips/cave.bmp"},
         "/maps/sheet1.bmp",
         false},
        {"quotes inside unquoted names",
         text(seed(seeds, "quote_inside.ini")),
         nullptr,
         {"/chips/say\"hi\".bmp"},
         "/maps/a\"b.bmp",
         false},
        {"names that are not UTF-8",
         text(seed(seeds, "not_utf8.ini")),
         nullptr,
         {"/chips/bad\xff.bmp"},
         "/maps/bad\xff.bmp",
         false},
        {"a folder", [](const std::string& dir) { ::mkdir((dir + "/QLX.INI").c_str(), 0700); }, nullptr, {}, "", true},
        {"a named pipe",
         [](const std::string& dir) { ::mkfifo((dir + "/QLX.INI").c_str(), 0600); },
         nullptr,
         {},
         "",
         true},
        {"a link to a device without end",
         [](const std::string& dir) { ::symlink("/dev/zero", (dir + "/QLX.INI").c_str()); },
         nullptr,
         {},
         "",
         true},
        {"absurdly large",
         [](const std::string& dir) {
             test::write_bytes(dir + "/QLX.INI", "\"a.bmp\",END,\"\"\r\n");
             ::truncate((dir + "/QLX.INI").c_str(), std::int64_t{65} << 20);
         },
         nullptr,
         {},
         "",
         true},
        {"more names than the list can count",
         text(std::string((std::size_t{1} << 24) + 1, ',') + "END,\"e\"\r\n"),
         nullptr,
         {},
         "",
         true},
        {"refused at open (as mode 200 is)",
         text("\"a.bmp\",END,\"b.bmp\"\r\n"),
         [](const std::string& path) { return std::make_unique<test::FailingCall>(test::Call::open, path, EACCES); },
         {},
         "",
         true},
        {"an I/O error while it is read",
         text("\"a.bmp\",END,\"b.bmp\"\r\n"),
         [](const std::string& path) { return std::make_unique<test::FailingCall>(test::Call::read, path, EIO); },
         {},
         "",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Program p;
        const std::string settings = p.work_dir.file("QLX.INI");
        c.make(p.work_dir.path());
        const std::string before = kind(settings);
        const std::string bytes_before = before.starts_with("file") ? test::read_bytes(settings) : "";
        {
            const auto failing = c.arm ? c.arm(settings) : nullptr;
            p.start();
            if (failing) {
                EXPECT_GT(failing->hits(), 0);
            }
        }
        EXPECT_EQ(messages(p), c.reported ? 1 : 0);
        EXPECT_EQ(p.state.material_count, static_cast<float>(c.materials.size()));
        EXPECT_EQ(Names(p.state.material_files.begin(), p.state.material_files.begin() + c.materials.size()),
                  c.materials);
        EXPECT_EQ(p.state.edit_file_name, c.edit_file);

        // Exit asked and answered no: the file is written, or left as it was.
        p.dialogs().answer(platform::Answer::No);
        p.state.pending_command = "END";
        EXPECT_EQ(editor::dispatch_command(p.state), editor::Flow::Continue);
        if (c.reported) {
            EXPECT_EQ(messages(p), 2) << "the exit says why the file is left";
            EXPECT_EQ(kind(settings), before);
            if (before.starts_with("file")) {
                EXPECT_EQ(test::read_bytes(settings), bytes_before);
            }
        } else {
            // What this run read, the next run reads too.
            const app::SettingsContent next = app::parse_settings(test::read_bytes(settings));
            EXPECT_EQ(next.material_files, c.materials);
            EXPECT_EQ(next.edit_file_name, c.edit_file);
        }
    }
}

// A QLX.INI that is a link to a file elsewhere (a project unpacked from an
// archive) is read, but neither the exit button nor the close box writes
// through it: each says why the settings are not saved.
TEST(HostileFiles, TheSettingsFileAsALinkIsReadButNeverWrittenThrough)
{
    for (const bool close_box : {false, true}) {
        SCOPED_TRACE(close_box ? "close box" : "exit answered no");
        test::Program p;
        ::mkdir(p.work_dir.file("elsewhere").c_str(), 0700);
        const std::string target = p.work_dir.file("elsewhere/profile");
        const std::string bytes = "\"/chips/town.bmp\",END,\"\"\r\n# the user's own file\n";
        test::write_bytes(target, bytes);
        ASSERT_EQ(::symlink("elsewhere/profile", p.work_dir.file("QLX.INI").c_str()), 0);
        p.start();
        EXPECT_EQ(messages(p), 0);
        EXPECT_EQ(p.state.material_count, 1.0f);
        EXPECT_EQ(p.state.material_files[0], "/chips/town.bmp");

        if (close_box) {
            p.pass();
            p.form.widget()->close();
            EXPECT_EQ(p.pass(), static_cast<int>(editor::Flow::EndProgram));
        } else {
            p.dialogs().answer(platform::Answer::No);
            p.state.pending_command = "END";
            EXPECT_EQ(editor::dispatch_command(p.state), editor::Flow::Continue);
        }
        ASSERT_EQ(messages(p), 1);
        EXPECT_EQ(p.dialogs().calls.back().title, "設定を保存しません");
        EXPECT_NE(p.dialogs().calls.back().text.find("シンボリックリンク"), std::string::npos);
        EXPECT_EQ(kind(p.work_dir.file("QLX.INI")), "link");
        EXPECT_EQ(test::read_bytes(target), bytes);
    }
}

// A NUL byte in a name of QLX.INI would stand for another file: the name is
// left out and said, the others are kept, and the exit writes them alone.
TEST(HostileFiles, NamesWithANulByteInTheSettingsFileAreLeftOutAndSaid)
{
    test::Program p;
    test::write_bytes(p.work_dir.file("QLX.INI"),
                      std::string("\"/chips/a\0b.bmp\",\"/chips/c.bmp\",END,\"/maps/e\0.bmp\"\r\n", 52));
    p.start();
    ASSERT_EQ(messages(p), 1);
    EXPECT_NE(p.dialogs().calls[0].text.find(std::string("/chips/a\0b.bmp", 14)), std::string::npos);
    EXPECT_NE(p.dialogs().calls[0].text.find(std::string("/maps/e\0.bmp", 12)), std::string::npos);
    EXPECT_EQ(p.state.material_count, 1.0f);
    EXPECT_EQ(p.state.material_files[0], "/chips/c.bmp");
    EXPECT_EQ(p.state.edit_file_name, "");

    p.dialogs().answer(platform::Answer::No);
    p.state.pending_command = "END";
    editor::dispatch_command(p.state);
    EXPECT_EQ(test::read_bytes(p.work_dir.file("QLX.INI")), "\"/chips/c.bmp\",END,\"\"\r\n");
}

// A save counts only once its new name is on the disk: when the folder cannot
// be flushed after the rename, the save fails, says why, the old file is back
// as it was and the sheet stays unsaved.
TEST(HostileFiles, ASaveWhoseFolderCannotBeFlushedFailsAndKeepsTheWorkUnsaved)
{
    test::Program p;
    test::write_chip_sheet_bmp(p.work_dir.file("m.bmp"), 64, 64);
    test::write_bytes(p.work_dir.file("e.bmp"), "old sheet");
    test::write_bytes("QLX.INI", "\"" + p.work_dir.file("m.bmp") + "\",END,\"" + p.work_dir.file("e.bmp") + "\"\r\n");
    p.start();
    p.dispatch("COP");
    ASSERT_TRUE(editor::has_unsaved_changes(p.state));
    const std::vector<std::string> before = names_in(p.work_dir.path());

    p.state.dialog_file_name = p.work_dir.file("e.bmp");
    {
        test::FailingCall failing(test::Call::fsync, p.work_dir.path(), EIO);
        p.dispatch("SAV");
        EXPECT_GT(failing.hits(), 0);
    }
    EXPECT_EQ(messages(p), 1);
    EXPECT_EQ(test::read_bytes(p.work_dir.file("e.bmp")), "old sheet");
    EXPECT_EQ(names_in(p.work_dir.path()), before) << "no temporary stays";
    EXPECT_TRUE(editor::has_unsaved_changes(p.state));
}

}  // namespace
