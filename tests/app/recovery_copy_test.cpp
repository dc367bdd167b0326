#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/crash_recovery.h"
#include "app/fault_session.h"
#include "app/recovery_copy.h"
#include "app/recovery_format.h"
#include "fuzz/seeds.h"
#include "platform/files/durable_file.h"
#include "platform/files/file_io.h"
#include "platform/files/run_identity.h"
#include "platform/image/bitmap.h"
#include "support/program.h"

namespace {

using app::recovery::Change;
using app::recovery::Header;
using Piece = platform::Patch;

std::span<const std::uint8_t> bytes_of(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A run of this machine that has ended: this process's pid and boot, started at another moment.
platform::RunIdentity ended_run()
{
    platform::RunIdentity run = platform::current_run();
    run.start_ticks += 12345;
    return run;
}

// A whole copy in memory: a w x h base of one colour, then the changes.
std::string copy_bytes(const Header& header, std::uint32_t colour, const std::vector<Change>& changes)
{
    const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(header.width) * header.height, colour);
    std::string bytes = app::recovery::base_head(header);
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    bytes += app::recovery::base_tail(app::recovery::crc32(0, pixels.data(), pixels.size() * 4));
    std::uint32_t sequence = 1;
    for (const Change& c : changes)
        bytes += app::recovery::encode_record(sequence++, c);
    return bytes;
}

Header header_of(int width, int height, std::string name = "/maps/town.bmp")
{
    Header h;
    h.writer = ended_run();
    h.folder = "/work/maps";
    h.edit_file_name = std::move(name);
    h.changed_time = 1700000000;
    h.width = width;
    h.height = height;
    return h;
}

Change change_of(int width, int height, std::string name, std::vector<Piece> pieces)
{
    Change c;
    c.changed_time = 1700000100;
    c.edit_file_name = std::move(name);
    c.width = width;
    c.height = height;
    c.pieces = std::move(pieces);
    return c;
}

Piece solid_piece(int x, int y, int w, int h, std::uint32_t colour)
{
    return {{x, y, w, h}, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, colour)};
}

constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t red = 0xFFFF0000u;
constexpr std::uint32_t blue = 0xFF0000FFu;
// Pixels keep their alpha: transparent ones come back as they went.
constexpr std::uint32_t see_through = 0x00000000u;
constexpr std::uint32_t half_green = 0x8000FF00u;

TEST(RecoveryFormat, ReadsBackTheBaseWithEveryCompleteRecord)
{
    const std::string bytes =
        copy_bytes(header_of(8, 4), white,
                   {change_of(8, 4, "/maps/town.bmp", {solid_piece(1, 1, 2, 2, red)}),
                    change_of(8, 4, "", {solid_piece(2, 2, 6, 2, blue), solid_piece(0, 0, 1, 1, red)}),
                    // A new size starts from a white sheet.
                    change_of(4, 6, "/maps/cave.bmp", {solid_piece(0, 5, 4, 1, blue)})});
    const app::recovery::ReadResult result = app::recovery::read_copy(bytes_of(bytes));
    ASSERT_TRUE(result.sheet) << result.problem;
    const app::recovery::Recovered& s = *result.sheet;
    EXPECT_EQ(s.records, 3);
    EXPECT_EQ(s.header.edit_file_name, "/maps/cave.bmp");
    EXPECT_EQ(s.header.changed_time, 1700000100);
    EXPECT_EQ(s.header.folder, "/work/maps");
    EXPECT_TRUE(s.header.writer == ended_run());
    ASSERT_EQ(s.header.width, 4);
    ASSERT_EQ(s.header.height, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(s.pixels[static_cast<std::size_t>(y) * 4 + x], y == 5 ? blue : white) << x << "," << y;

    // Two records on the first size, checked pixel by pixel, alpha included.
    const std::string two = copy_bytes(
        header_of(8, 4), white,
        {change_of(8, 4, "/maps/town.bmp", {solid_piece(1, 1, 2, 2, red), solid_piece(7, 0, 1, 2, see_through)}),
         change_of(8, 4, "", {solid_piece(2, 2, 6, 2, blue), solid_piece(0, 3, 2, 1, half_green)})});
    const auto sheet = app::recovery::read_copy(bytes_of(two)).sheet;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->header.edit_file_name, "");
    const char* expected =
        "WWWWWWWT"
        "WRRWWWWT"
        "WRBBBBBB"
        "GGBBBBBB";
    for (int i = 0; i < 32; ++i) {
        const char c = expected[i];
        const std::uint32_t want = c == 'W'   ? white
                                   : c == 'R' ? red
                                   : c == 'B' ? blue
                                   : c == 'T' ? see_through
                                              : half_green;
        EXPECT_EQ(sheet->pixels[static_cast<std::size_t>(i)], want) << i % 8 << "," << i / 8;
    }
}

// A name QLX.INI could not hold is not restored: the pixels are, nameless,
// and a later good name counts again.
TEST(RecoveryFormat, NamesNoDialogWouldTakeAreLeftOut)
{
    struct Case {
        const char* what;
        std::string base_name;
        std::vector<std::string> record_names;
        std::string restored;
        bool refused;
    };
    const Case cases[] = {
        {"CR LF and quotes in the base", "/maps/a\r\n\"b\",\"c", {}, "", true},
        {"a NUL in a record", "/maps/a.bmp", {std::string("/maps/b\0.bmp", 12)}, "", true},
        {"refused, then a good one", "/maps/a\n", {"/maps/c.bmp"}, "/maps/c.bmp", false},
        {"all good", "/maps/a.bmp", {"/maps/c.bmp"}, "/maps/c.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Change> changes;
        for (const std::string& name : c.record_names)
            changes.push_back(change_of(8, 4, name, {solid_piece(0, 0, 1, 1, red)}));
        const auto result =
            app::recovery::read_copy(bytes_of(copy_bytes(header_of(8, 4, c.base_name), white, changes)));
        ASSERT_TRUE(result.sheet) << result.problem;
        EXPECT_EQ(result.sheet->header.edit_file_name, c.restored);
        EXPECT_EQ(result.sheet->name_refused, c.refused);
        EXPECT_EQ(result.sheet->records, static_cast<int>(c.record_names.size()));
    }
}

// A forged copy of a few kilobytes whose records make the largest sheet blank
// again and again costs one sheet, the one it ends with: here a tiny one, read
// in a child whose address space holds far less than one large sheet.
TEST(RecoveryFormat, ReadingCostsTheSheetItEndsWithWhateverTheRecordsClaim)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers end the process on a failed allocation";
#endif
    std::vector<Change> changes;
    for (int i = 0; i < 200; ++i) {
        Change big = change_of(16384, 16384, "", {});
        big.blank = true;
        changes.push_back(std::move(big));
        changes.push_back(change_of(2, 2, "", {}));
    }
    changes.push_back(change_of(2, 2, "/maps/last.bmp", {solid_piece(1, 1, 1, 1, red)}));
    const std::string bytes = copy_bytes(header_of(2, 2), blue, changes);
    ASSERT_LT(bytes.size(), 20000u);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        limit.rlim_cur = (std::size_t{256} << 20) + static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE);
        ::setrlimit(RLIMIT_AS, &limit);
        try {
            const auto result = app::recovery::read_copy(bytes_of(bytes));
            const bool right = result.sheet && result.sheet->records == 401 && result.sheet->header.width == 2 &&
                               result.sheet->pixels == std::vector<std::uint32_t>{white, white, white, red} &&
                               result.sheet->header.edit_file_name == "/maps/last.bmp";
            ::_exit(right ? 0 : 1);
        } catch (const std::bad_alloc&) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read wrong, 2: it ran out of memory";
}

// The state folder is the user's own or none: a link in its place, or a
// folder of another user, is refused with the reason. Missing parents are
// made readable by the user only; an existing folder keeps its mode; a link
// planted at the copy's temporary name is not written through.
TEST(StateFolder, OnlyTheUsersOwnFolderIsUsed)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const char* old_home = std::getenv("XDG_STATE_HOME");
    const std::string saved = old_home ? old_home : "";
    auto folder_with = [](const std::string& home, std::string* problem) {
        ::setenv("XDG_STATE_HOME", home.c_str(), 1);
        return platform::state_folder("quillox", problem);
    };
    auto mode_of = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    };
    std::string problem;

    EXPECT_EQ(folder_with(base + "/new/state", &problem), base + "/new/state/quillox") << problem;
    for (const char* made : {"/new", "/new/state", "/new/state/quillox"})
        EXPECT_EQ(mode_of(base + made), 0700u) << made;
    ::mkdir((base + "/open").c_str(), 0755);
    ::mkdir((base + "/open/quillox").c_str(), 0755);
    EXPECT_EQ(folder_with(base + "/open", &problem), base + "/open/quillox") << problem;
    EXPECT_EQ(mode_of(base + "/open/quillox"), 0755u) << "an existing folder keeps its mode";

    ::mkdir((base + "/linked").c_str(), 0700);
    ::symlink((base + "/open/quillox").c_str(), (base + "/linked/quillox").c_str());
    EXPECT_EQ(folder_with(base + "/linked", &problem), "");
    EXPECT_NE(problem.find("symbolic link"), std::string::npos) << problem;
    if (::geteuid() == 0) {
        ::mkdir((base + "/shared").c_str(), 0777);
        ::mkdir((base + "/shared/quillox").c_str(), 0777);
        ASSERT_EQ(::chown((base + "/shared/quillox").c_str(), 65534, 65534), 0);
        EXPECT_EQ(folder_with(base + "/shared", &problem), "");
        EXPECT_NE(problem.find("another user"), std::string::npos) << problem;
    }
    if (old_home)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");

    // A link planted at the temporary's name: the victim keeps its bytes.
    const std::string victim = base + "/victim";
    test::write_bytes(victim, "keep");
    ::symlink(victim.c_str(), (base + "/open/quillox/copy.qlxr.tmp").c_str());
    std::string content = "new copy";
    std::size_t done = 0;
    platform::DurableFile::replace(base + "/open/quillox/copy.qlxr", [&](std::span<char> buffer) {
        const std::size_t n = std::min(buffer.size(), content.size() - done);
        std::memcpy(buffer.data(), content.data() + done, n);
        done += n;
        return n;
    });
    EXPECT_EQ(test::read_bytes(victim), "keep");
    EXPECT_EQ(test::read_bytes(base + "/open/quillox/copy.qlxr"), "new copy");
}

// The reader's sheet changes through apply_change: a change that does not
// fit the sheet leaves it as it was.
TEST(RecoveryFormat, AChangeThatDoesNotFitLeavesTheSheetAlone)
{
    struct Case {
        const char* name;
        Change change;
        bool applied;
        std::uint32_t first_pixel;  // of the 4 x 2 sheet after it
    };
    Change wrong_count = change_of(4, 2, "", {solid_piece(0, 0, 2, 1, red)});
    wrong_count.pieces[0].pixels.pop_back();
    Change blank = change_of(4, 2, "", {solid_piece(1, 0, 1, 1, red)});
    blank.blank = true;
    const std::vector<Case> cases = {
        {"a piece in the sheet", change_of(4, 2, "", {solid_piece(0, 0, 4, 2, red)}), true, red},
        {"the name only", change_of(0, 0, "", {}), true, blue},
        {"blank first", blank, true, white},
        {"a piece past the right edge", change_of(4, 2, "", {solid_piece(3, 0, 2, 1, red)}), false, blue},
        {"a piece at a negative row", change_of(4, 2, "", {solid_piece(0, -1, 1, 1, red)}), false, blue},
        {"an empty piece", change_of(4, 2, "", {solid_piece(0, 0, 0, 1, red)}), false, blue},
        {"too few pixels", wrong_count, false, blue},
        {"a size out of range", change_of(70000, 1, "", {}), false, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 4;
        int height = 2;
        std::vector<std::uint32_t> pixels(8, blue);
        EXPECT_EQ(app::recovery::apply_change(c.change, width, height, pixels), c.applied);
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 2);
        ASSERT_EQ(pixels.size(), 8u);
        EXPECT_EQ(pixels[0], c.first_pixel);
    }
}

TEST(RecoveryFormat, AJournalCutAnywhereEndsAtTheLastCompleteRecord)
{
    const std::string one = copy_bytes(header_of(8, 4), white, {change_of(8, 4, "a", {solid_piece(0, 0, 8, 4, red)})});
    const std::string two = copy_bytes(
        header_of(8, 4), white,
        {change_of(8, 4, "a", {solid_piece(0, 0, 8, 4, red)}), change_of(8, 4, "b", {solid_piece(0, 0, 8, 4, blue)})});
    // Every length from the end of the first record to just before the end
    // of the second: the sheet after the first change, never a mix.
    for (std::size_t cut = one.size(); cut < two.size(); ++cut) {
        SCOPED_TRACE(cut);
        const auto sheet = app::recovery::read_copy(bytes_of(two.substr(0, cut))).sheet;
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->records, 1);
        EXPECT_EQ(sheet->header.edit_file_name, "a");
        EXPECT_EQ(std::count(sheet->pixels.begin(), sheet->pixels.end(), red), 32);
    }
    // What a kill or a power cut leaves (a prefix, zeros after it) is no damage.
    EXPECT_EQ(app::recovery::read_copy(bytes_of(two.substr(0, two.size() - 1))).sheet->damage,
              app::recovery::Damage::None);
    EXPECT_EQ(app::recovery::read_copy(bytes_of(one + std::string(40, '\0'))).sheet->damage,
              app::recovery::Damage::None);
}

// A copy damaged past its header is read as far as it holds together, and
// says so: a flipped byte in the middle of the journal ends it at the last
// good step; one in the base's pixels leaves them as they are, with every
// record after them.
TEST(RecoveryFormat, DamageIsToldAndTheLastGoodStepRead)
{
    using app::recovery::Damage;
    const std::vector<Change> changes = {change_of(8, 4, "a", {solid_piece(0, 0, 2, 1, red)}),
                                         change_of(8, 4, "b", {solid_piece(0, 1, 2, 1, blue)}),
                                         change_of(8, 4, "c", {solid_piece(0, 2, 2, 1, red)})};
    const std::string whole = copy_bytes(header_of(8, 4), white, changes);
    const std::size_t head = app::recovery::base_head(header_of(8, 4)).size();
    const std::size_t first_end = copy_bytes(header_of(8, 4), white, {changes[0]}).size();
    struct Case {
        const char* what;
        std::size_t at;  // the byte flipped
        Damage damage;
        int records;
        const char* name;
    };
    const Case cases[] = {
        {"a pixel of the base", head + 9, Damage::Sheet, 3, "c"},
        {"the second record's pixels", first_end + 60, Damage::Journal, 1, "a"},
        {"the second record's magic", first_end + 1, Damage::Journal, 1, "a"},
        {"the last record's checksum", whole.size() - 2, Damage::Journal, 2, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = whole;
        bytes[c.at] ^= 0x10;
        const app::recovery::ReadResult result = app::recovery::read_copy(bytes_of(bytes));
        ASSERT_TRUE(result.sheet) << result.problem;
        EXPECT_EQ(result.sheet->damage, c.damage);
        EXPECT_EQ(result.sheet->records, c.records);
        EXPECT_EQ(result.sheet->header.edit_file_name, c.name);
        EXPECT_EQ(result.sheet->pixels[0], red) << "the first step is in";
    }
    std::string skipped =
        copy_bytes(header_of(8, 4), white, {changes[0]}) + app::recovery::encode_record(3, changes[1]);
    EXPECT_EQ(app::recovery::read_copy(bytes_of(skipped)).sheet->damage, Damage::Journal) << "out of sequence";
    // A piece outside the sheet is not applied.
    std::string outside = copy_bytes(header_of(8, 4), white, {changes[0]}) +
                          app::recovery::encode_record(2, change_of(8, 4, "c", {solid_piece(7, 0, 2, 1, blue)}));
    EXPECT_EQ(app::recovery::read_copy(bytes_of(outside)).sheet->records, 1);
}

TEST(RecoveryFormat, ACopyWithoutASoundHeaderOrWholeBaseIsReportedNotRead)
{
    const std::string good = copy_bytes(header_of(8, 4), white, {});
    const std::size_t head = app::recovery::base_head(header_of(8, 4)).size();
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"not a copy", "BM6\0\0\0"},
        {"header cut short", good.substr(0, head - 3)},
        {"pixels cut short", good.substr(0, head + 50)},
        {"no pixel checksum", good.substr(0, good.size() - 2)},
    };
    std::string header_flip = good;
    header_flip[20] ^= 1;
    cases.push_back({"header byte flipped", header_flip});
    Header huge = header_of(70000, 2);
    std::string too_large = app::recovery::base_head(huge);
    cases.push_back({"impossible size", too_large});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::recovery::ReadResult result = app::recovery::read_copy(bytes_of(c.bytes));
        EXPECT_FALSE(result.sheet);
        EXPECT_FALSE(result.problem.empty());
    }
    EXPECT_TRUE(app::recovery::read_copy(bytes_of(good)).sheet);
}

TEST(RecoveryFormat, TheFuzzSeedsReadAsTheySay)
{
    const struct {
        const char* name;
        int records, width, height;
    } expected[] = {{"base.qlxr", 0, 6, 4}, {"journal.qlxr", 3, 3, 5}, {"torn.qlxr", 0, 6, 4}};
    const std::vector<fuzz::Seed> seeds = fuzz::recovery_seeds();
    ASSERT_EQ(seeds.size(), std::size(expected));
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(seeds[i].name);
        EXPECT_EQ(seeds[i].name, expected[i].name);
        const auto sheet = app::recovery::read_copy(bytes_of(seeds[i].bytes)).sheet;
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->records, expected[i].records);
        EXPECT_EQ(sheet->header.width, expected[i].width);
        EXPECT_EQ(sheet->header.height, expected[i].height);
    }
}

// ---- The writer ----------------------------------------------------------

class RecoveryWriter : public ::testing::Test {
protected:
    test::ScopedWorkDir dir;
    std::string state = dir.file("state");
    std::string folder = "/home/someone/maps";

    RecoveryWriter() { QDir().mkpath(QString::fromStdString(state)); }

    QStringList state_files() const
    {
        return QDir(QString::fromStdString(state)).entryList(QDir::Files | QDir::Hidden);
    }

    static platform::Bitmap& sheet(platform::Bitmap& b, int w, int h)
    {
        b.create_blank(w, h);
        return b;
    }

    // What the copy on disk reads back as; fails the test when it is missing or damaged.
    static app::recovery::Recovered on_disk(const app::RecoveryCopy& copy)
    {
        const platform::MappedFile file(copy.path());
        app::recovery::ReadResult result = app::recovery::read_copy(file.bytes());
        if (!result.sheet)
            ADD_FAILURE() << result.problem;
        return result.sheet ? std::move(*result.sheet) : app::recovery::Recovered{};
    }

    static void expect_same(const app::recovery::Recovered& copy, const platform::Bitmap& b)
    {
        ASSERT_EQ(copy.header.width, b.width());
        ASSERT_EQ(copy.header.height, b.height());
        for (int y = 0; y < b.height(); ++y)
            ASSERT_EQ(std::memcmp(copy.pixels.data() + static_cast<std::size_t>(y) * b.width(), b.row(y),
                                  static_cast<std::size_t>(b.width()) * 4),
                      0)
                << "row " << y;
    }
};

TEST_F(RecoveryWriter, FollowsTheSheetWhileUnsavedAndGoesWhenSaved)
{
    platform::Bitmap b;
    sheet(b, 64, 48);
    app::RecoveryCopy copy(state, folder, platform::current_run());
    copy.sheet_replaced(b, "/maps/town.bmp", false);
    copy.flush();
    EXPECT_TRUE(state_files().isEmpty()) << "nothing unsaved, nothing on disk";
    EXPECT_FALSE(copy.holds_unsaved_work());

    b.set_pixel(3, 4, red);
    copy.pieces_changed(b, {{0, 0, 8, 8}}, "/maps/town.bmp", true);
    EXPECT_TRUE(copy.holds_unsaved_work());
    app::recovery::Recovered read = on_disk(copy);
    expect_same(read, b);
    EXPECT_EQ(read.header.edit_file_name, "/maps/town.bmp");
    EXPECT_EQ(read.header.folder, folder);
    EXPECT_TRUE(read.header.writer == platform::current_run());

    // Later changes go into the journal; rectangles are clipped to the sheet.
    for (int i = 0; i < 20; ++i) {
        b.set_pixel(60 + i % 4, 40 + i % 8, 0xFF000000u + static_cast<std::uint32_t>(i));
        copy.pieces_changed(b, {{56, 40, 32, 32}}, "/maps/town.bmp", true);
    }
    copy.flush();
    read = on_disk(copy);
    expect_same(read, b);
    EXPECT_GE(read.records, 1);

    // Cleared to white in the journal, then painted again.
    b.clear_white();
    copy.sheet_cleared(b, "/maps/town.bmp", true);
    b.set_pixel(63, 47, blue);
    copy.pieces_changed(b, {{48, 40, 16, 8}}, "/maps/town.bmp", true);
    copy.flush();
    expect_same(on_disk(copy), b);

    // A new size, under a new name, unsaved.
    platform::Bitmap other;
    sheet(other, 32, 96);
    other.set_pixel(31, 95, blue);
    copy.sheet_replaced(other, "", true);
    copy.flush();
    read = on_disk(copy);
    expect_same(read, other);
    EXPECT_EQ(read.header.edit_file_name, "");

    copy.state_changed("/maps/saved.bmp", false);
    copy.flush();
    EXPECT_TRUE(state_files().isEmpty());
    EXPECT_FALSE(copy.holds_unsaved_work());

    // Unsaved again: a whole new base, not a journal on the removed file.
    other.set_pixel(0, 0, red);
    copy.pieces_changed(other, {{0, 0, 1, 1}}, "/maps/saved.bmp", true);
    copy.flush();
    read = on_disk(copy);
    expect_same(read, other);
    EXPECT_EQ(read.header.edit_file_name, "/maps/saved.bmp");

    copy.discard();
    EXPECT_TRUE(state_files().isEmpty());
}

TEST_F(RecoveryWriter, TheFatalErrorMessageSaysWhenTheWorkCanBeRestored)
{
    const std::string what = "no control named BUTTON99";
    EXPECT_EQ(app::fatal_error_text(what, nullptr), what);
    platform::Bitmap b;
    sheet(b, 32, 32);
    app::RecoveryCopy copy(state, folder, platform::current_run());
    copy.sheet_replaced(b, "a.bmp", false);
    EXPECT_EQ(app::fatal_error_text(what, &copy), what) << "nothing unsaved: the message as it was";
    b.set_pixel(1, 1, red);
    copy.pieces_changed(b, {{0, 0, 2, 2}}, "a.bmp", true);
    EXPECT_EQ(app::fatal_error_text(what, &copy), what + "\n" + app::restorable_note);
    EXPECT_EQ(state_files().size(), 1) << "the copy stays";
}

TEST_F(RecoveryWriter, AJournalThatOutgrowsItsBaseIsReplacedByANewBase)
{
    platform::Bitmap b;
    sheet(b, 512, 512);
    std::string path;
    {
        app::RecoveryCopy copy(state, folder, ended_run());
        path = copy.path();
        // Each change hands over the whole sheet: 1 MB a record.
        for (int i = 0; i < 30; ++i) {
            b.set_pixel(i, i, 0xFF000000u + static_cast<std::uint32_t>(i));
            copy.pieces_changed(b, {{0, 0, 512, 512}}, "x", true);
        }
        copy.flush();
        EXPECT_LT(QFileInfo(QString::fromStdString(path)).size(), 20ll << 20);
        expect_same(on_disk(copy), b);
    }
    // The copy outlives a run that did not end normally.
    EXPECT_EQ(state_files(), QStringList{QString::fromStdString(path.substr(path.rfind('/') + 1))});
}

TEST_F(RecoveryWriter, TwoRunsInOneFolderKeepACopyEach)
{
    platform::Bitmap a, b;
    sheet(a, 32, 32).set_pixel(0, 0, red);
    sheet(b, 32, 32).set_pixel(0, 0, blue);
    app::RecoveryCopy first(state, folder, platform::current_run());
    app::RecoveryCopy second(state, folder, ended_run());
    EXPECT_NE(first.path(), second.path());
    first.sheet_replaced(a, "a", true);
    second.sheet_replaced(b, "b", true);
    first.flush();
    second.flush();
    expect_same(on_disk(first), a);
    expect_same(on_disk(second), b);
    first.discard();
    second.discard();
}

// The copy follows the sheet through a painting session (strokes, "NEW",
// "COP", undo, redo) step by step: what the history says it changed is
// all that changed.
TEST_F(RecoveryWriter, FollowsEveryStepOfAPaintingSession)
{
    for (const std::uint32_t seed : {5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        app::RecoveryCopy copy(state, folder, platform::current_run());
        test::Program program;
        program.state.recovery = &copy;
        fault::Session session(program, seed);
        session.start();
        for (int step = 1; step <= 40; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            session.step();
            if (!copy.holds_unsaved_work())
                continue;
            expect_same(on_disk(copy), program.state.edit_bitmap);
            if (HasFatalFailure())
                return;
        }
        copy.discard();
    }
}

// The history comes back with the sheet: rebuilt from the journal on disk,
// it undoes and redoes through the same sheets as the session's own, as far
// back as the journal reaches (a whole sheet put back starts it anew).
TEST_F(RecoveryWriter, TheJournalRebuildsTheHistoryStepForStep)
{
    for (const std::uint32_t seed : {1u, 5u, 6u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        app::RecoveryCopy copy(state, folder, platform::current_run());
        test::Program program;
        program.state.recovery = &copy;
        fault::Session session(program, seed);
        session.start();
        for (int step = 0; step < 30; ++step)
            session.step();
        if (!copy.holds_unsaved_work()) {
            copy.discard();
            continue;
        }
        const platform::MappedFile file(copy.path());
        const std::optional<app::recovery::Journal> journal = app::recovery::read_journal(file.bytes());
        ASSERT_TRUE(journal);
        platform::Bitmap sheet;
        editor::EditHistory history;
        app::rebuild_from_journal(*journal, sheet, history);
        editor::EditorState& real = program.state;
        ASSERT_EQ(fault::sheet_hash(sheet), fault::sheet_hash(real.edit_bitmap));
        ASSERT_LE(history.undo_count(), real.edit_history.undo_count());
        ASSERT_LE(history.steps().size() - history.undo_count(),
                  real.edit_history.steps().size() - real.edit_history.undo_count());

        const std::size_t kept = real.edit_history.undo_count();
        std::string name, real_name;
        int undone = 0;
        while (history.can_undo()) {
            history.undo(sheet, name);
            real.edit_history.undo(real.edit_bitmap, real_name);
            ++undone;
            ASSERT_EQ(fault::sheet_hash(sheet), fault::sheet_hash(real.edit_bitmap)) << "undo " << undone;
        }
        for (int redone = 1; history.can_redo(); ++redone) {
            history.redo(sheet, name);
            real.edit_history.redo(real.edit_bitmap, real_name);
            ASSERT_EQ(fault::sheet_hash(sheet), fault::sheet_hash(real.edit_bitmap)) << "redo " << redone;
        }
        std::printf("seed %u: %d of %zu steps rebuilt\n", seed, undone, kept);
        copy.discard();
    }
}

// A stroke being painted on a saved sheet makes it unsaved before it is a
// step: the copy holds no half-painted stroke, only the sheet before it or
// after it.
TEST_F(RecoveryWriter, AStrokeBeingPaintedIsNoBase)
{
    app::RecoveryCopy copy(state, folder, platform::current_run());
    test::Program program;
    program.state.recovery = &copy;
    fault::Session(program, 1).start();
    const platform::Bitmap& sheet = program.state.edit_bitmap;
    const std::uint32_t before = fault::sheet_hash(sheet);
    test::send_pointer(program.form, 8 + 9, 8 + 9, true);
    program.pass();
    test::send_pointer(program.form, 8 + 32 * 3 + 9, 8 + 9, true);
    program.pass();
    ASSERT_TRUE(program.state.edit_history.stroke_open());
    ASSERT_NE(fault::sheet_hash(sheet), before) << "the stroke has painted";
    if (copy.holds_unsaved_work()) {
        const app::recovery::Recovered read = on_disk(copy);
        EXPECT_EQ(fault::sheet_hash(read.header.width, read.header.height, read.pixels.data()), before);
    }
    test::send_pointer(program.form, 8 + 32 * 3 + 9, 8 + 9, false);
    program.pass();
    program.pass();
    ASSERT_FALSE(program.state.edit_history.stroke_open());
    ASSERT_TRUE(copy.holds_unsaved_work());
    expect_same(on_disk(copy), sheet);
    copy.discard();
}

// Changes that come while the writer is busy with a base reach it together.
// An undo back to what the file holds and a stroke begun after it leave the
// copy no older work to build on: the next change is a whole new base, not a
// record on the sheet from before the undo.
TEST_F(RecoveryWriter, ASavedStateAmongWaitingChangesLeavesNoOlderSheetToBuildOn)
{
    platform::Bitmap b;
    sheet(b, 2048, 2048);
    app::RecoveryCopy copy(state, folder, platform::current_run());
    b.set_pixel(0, 0, red);
    copy.pieces_changed(b, {{0, 0, 1, 1}}, "t.bmp", true);  // the first base: 16 MB to write
    b.set_pixel(0, 0, 0xFFFFFFu);
    copy.pieces_changed(b, {{0, 0, 1, 1}}, "t.bmp", false);
    copy.state_changed("t.bmp", true);
    copy.flush();
    EXPECT_TRUE(state_files().isEmpty()) << "the sheet was as saved: no copy of the work before";
    EXPECT_FALSE(copy.holds_unsaved_work());

    b.set_pixel(5, 5, blue);
    copy.pieces_changed(b, {{4, 4, 2, 2}}, "t.bmp", true);
    copy.flush();
    expect_same(on_disk(copy), b);
    copy.discard();
}

// ---- Left behind at start-up -----------------------------------------------

TEST_F(RecoveryWriter, StartUpFindsOnlyTheCopiesOfEndedRunsInThisFolder)
{
    platform::Bitmap b;
    sheet(b, 32, 32);
    auto keep = [&](platform::RunIdentity run, const std::string& in_folder, const std::string& name) {
        app::RecoveryCopy copy(state, in_folder, run);
        copy.sheet_replaced(b, name, true);
        return copy.path();
    };
    const std::string ended = keep(ended_run(), folder, "ended");
    keep(platform::current_run(), folder, "still running");
    keep(ended_run(), "/elsewhere", "another folder");
    platform::RunIdentity older = ended_run();
    older.start_ticks += 1;
    const std::string damaged = keep(older, folder, "damaged");
    std::string bytes = platform::read_whole_file(damaged);
    bytes[bytes.size() / 2] ^= 0x55;
    test::write_bytes(damaged, bytes);
    // A temporary left by an ended run goes; one of a running run stays.
    const std::string stale = ended + ".tmp";
    test::write_bytes(stale, "half");
    const std::string live = state + "/" + app::recovery_file_name(folder, platform::current_run()) + ".tmp";
    test::write_bytes(live, "being written");

    const std::vector<app::LeftBehind> found = app::copies_left_behind(state, folder);
    ASSERT_EQ(found.size(), 2u);
    const bool ended_first = found[0].path == ended;
    const app::LeftBehind& sound = found[ended_first ? 0 : 1];
    const app::LeftBehind& hurt = found[ended_first ? 1 : 0];
    EXPECT_EQ(sound.path, ended);
    ASSERT_TRUE(sound.sheet);
    EXPECT_EQ(sound.sheet->header.edit_file_name, "ended");
    EXPECT_EQ(sound.sheet->damage, app::recovery::Damage::None);
    EXPECT_EQ(hurt.path, damaged);
    ASSERT_TRUE(hurt.sheet) << "read as it is";
    EXPECT_EQ(hurt.sheet->damage, app::recovery::Damage::Sheet);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(stale)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(live)));
}

}  // namespace
