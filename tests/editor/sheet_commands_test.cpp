/*
 * Runs the commands that act on the whole edit sheet: copy, clear, new, resize, load, save, undo
 * and redo. It checks the pixels, the file name, the undo history and the unsaved state that they
 * leave. Most tests go through a rig whose edit sheet starts in one flat colour, 0xFF203040, and
 * whose material has a colour per chip, so a pixel tells where it came from. A save goes on after
 * its command was dispatched, and its outcome counts only when it is collected. The last two tests
 * therefore dispatch directly and run other commands before they call finish_saves.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QProgressBar>
#include <QString>

#include <cstring>

#include "editor/main_loop.h"
#include "editor/sheet_commands.h"
#include "editor/unsaved_changes.h"
#include "platform/image/bitmap.h"
#include "platform/window/form.h"
#include "support/modal_driver.h"
#include "support/program.h"
#include "support/sheet_rig.h"

namespace {

using editor::Flow;

// Copies the bytes because header fields such as the one at offset 2 are not aligned for a direct
// 32-bit read. The value comes out in the host's byte order, and the caller must make sure that
// four bytes are there.
std::uint32_t le32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Material and edit sheet from files of the given sizes.
test::SheetFiles sizes(int material_w, int material_h, int edit_w = 512, int edit_h = 512)
{
    return {.material_width = material_w, .material_height = material_h, .edit_width = edit_w, .edit_height = edit_h};
}

TEST(SheetCommands, CopyAllKeepsTheEditSheetsSizeAndOnlyChangesWhatItCovers)
{
    // The material is twice as wide and high as the edit sheet, so the copy is cut at the edge:
    // pixel 511 is in chip 511 / 32 = 15.
    test::SheetRig t(sizes(1024, 1024));
    auto& p = t.p;
    t.run("COP");
    EXPECT_EQ(p.state.edit_bitmap.width(), 512);
    EXPECT_EQ(t.edit(511, 511), test::chip_colour(15, 15));
    // The edit view begins at (8, 8) on the form, so 40 pixels further in is chip (1, 1). The mask
    // drops the alpha, which the form's pixel does not carry.
    EXPECT_EQ(p.form.pixel(8 + 40, 8 + 40), test::chip_colour(1, 1) & 0xFFFFFF);  // shown at once

    // With a smaller material the copy ends at pixel (319, 199). The next column and the next row
    // must still have the sheet's starting colour.
    test::SheetRig small(sizes(320, 200));
    small.run("COP");
    EXPECT_EQ(small.edit(319, 199), test::chip_colour(9, 6));
    EXPECT_EQ(small.edit(320, 0), 0xFF203040u);
    EXPECT_EQ(small.edit(0, 200), 0xFF203040u);

    // NEW paints the whole sheet white, the part the copy never touched included, but keeps its
    // size.
    small.run("NEW");
    for (auto [x, y] : {std::pair{0, 0}, {319, 199}, {511, 511}})
        EXPECT_EQ(small.edit(x, y), 0xFFFFFFFFu);
    EXPECT_EQ(small.p.state.edit_bitmap.width(), 512);
    EXPECT_EQ(small.p.form.pixel(8, 8), 0xFFFFFFu);
}

TEST(SheetCommands, CopyAllCopiesAlpha)
{
    test::SheetRig t(sizes(64, 64, 64, 64));
    QImage material(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            material.setPixel(x, y, static_cast<std::uint32_t>((x + y) * 4) << 24 | 0x102030u * (x % 3));
    ASSERT_TRUE(material.save(QString::fromStdString(t.p.work_dir.file("m.png"))));
    t.p.state.material_bitmap.release();
    t.p.state.material_bitmap.load(t.p.work_dir.file("m.png"));
    editor::enter_main_loop(t.p.state);
    t.run("COP");
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {31, 31}, {17, 3}})
        EXPECT_EQ(t.edit(x, y), material.pixel(x, y)) << x << ", " << y;
    // The material is 32 pixels wide, so column 32 is the first one that the copy leaves alone.
    EXPECT_EQ(t.edit(32, 0), 0xFF203040u);
}

TEST(SheetCommands, SaveWritesAnUncompressed24BitFileThatLoadsBackTheSame)
{
    // A row of a BMP file is padded to a multiple of four bytes: 498 * 3 = 1494 becomes 1496,
    // while 512 * 3 = 1536 needs no padding. The odd height of 37 also gives a bottom row in the
    // middle of a chip.
    const struct {
        int width, height;
        std::uint32_t row_bytes;
    } cases[] = {{512, 512, 1536}, {498, 37, 1496}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        test::SheetRig t(sizes(64, 64, c.width, c.height));
        t.run("COP");
        const std::string out = t.p.work_dir.file("out.bmp");
        EXPECT_EQ(t.run("SAV", out), Flow::Continue);
        EXPECT_EQ(t.p.state.edit_file_name, out);

        const std::string b = test::read_bytes(out);
        // 54 is the 14-byte file header plus the 40-byte info header. The test stops here on a
        // wrong size, because the reads below rely on these bytes being there.
        ASSERT_EQ(b.size(), 54u + c.row_bytes * c.height);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(le32(b, 2), b.size());
        EXPECT_EQ(le32(b, 10), 54u);
        EXPECT_EQ(le32(b, 14), 40u);
        EXPECT_EQ(le32(b, 18), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(le32(b, 22), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(le32(b, 26), 1u | (24u << 16));  // planes, bits per pixel
        EXPECT_EQ(le32(b, 30), 0u);
        // Bottom row first, blue green red.
        const std::uint32_t bottom_left = c.height > 64 ? 0xFF203040u : test::chip_colour(0, (c.height - 1) / 32);
        // Pixel data starts at byte 54 with blue, and red is two bytes on. At height 512 the
        // bottom row lies below the 64-pixel material and keeps the starting colour; at height 37
        // it is row 36, in chip row 1.
        EXPECT_EQ(static_cast<std::uint8_t>(b[54]), bottom_left & 0xFF);
        EXPECT_EQ(static_cast<std::uint8_t>(b[56]), (bottom_left >> 16) & 0xFF);

        std::vector<std::uint32_t> before;
        for (int y = 0; y < c.height; y += 7)
            for (int x = 0; x < c.width; x += 5)
                before.push_back(t.edit(x, y));
        // Turns the sheet white first, so the pixels compared afterwards can only have come from
        // the file.
        t.run("NEW");
        t.p.dialogs().answer(platform::Answer::Yes);  // the 新規 is not saved
        EXPECT_EQ(t.run("RDL", out), Flow::ReenterLoop);
        std::vector<std::uint32_t> after;
        for (int y = 0; y < c.height; y += 7)
            for (int x = 0; x < c.width; x += 5)
                after.push_back(t.edit(x, y));
        EXPECT_EQ(before, after);
    }
}

TEST(SheetCommands, LoadingAFileThatIsNotABitmapGivesABlankSheetAndKeepsTheName)
{
    test::SheetRig t(sizes(64, 64, 1024, 1024));
    auto& p = t.p;
    p.state.edit_scroll_x = 12;
    test::write_bytes(p.work_dir.file("notes.txt"), "hello");
    EXPECT_EQ(t.run("RDL", p.work_dir.file("notes.txt")), Flow::ReenterLoop);
    EXPECT_EQ(p.state.edit_bitmap.width(), 512);
    EXPECT_EQ(t.edit(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(p.state.edit_file_name, p.work_dir.file("notes.txt"));
    // The view shows 11 chips each way and the blank sheet has 512 / 32 = 16, so the bars end at
    // 16 - 11 = 5. The scroll position 12, fine on the 32-chip sheet before, is pulled back to
    // that.
    EXPECT_EQ(p.state.hscroll1->maximum(), 5);
    EXPECT_EQ(p.state.vscroll1->maximum(), 5);
    EXPECT_EQ(p.state.edit_scroll_x, 5);  // brought back inside the smaller sheet
}

TEST(SheetCommands, AFailedSaveKeepsTheOldFileTheSheetAndTheName)
{
    test::SheetRig t(sizes(64, 64));
    auto& p = t.p;
    t.run("COP");
    const std::string good = p.work_dir.file("good.bmp");
    t.run("SAV", good);
    const std::string saved = test::read_bytes(good);
    // Makes the sheet differ from good.bmp, so that a failed save which wrote to the old file
    // after all would show in its bytes.
    t.run("NEW");
    test::write_bytes(p.work_dir.file("plain"), "x");
    QDir().mkpath(QString::fromStdString(p.work_dir.file("folder.bmp")));

    // Neither target can be written: the first uses the ordinary file "plain" as a folder, the
    // second is itself a folder.
    for (const std::string& target : {p.work_dir.file("plain/sheet.bmp"), p.work_dir.file("folder.bmp")}) {
        SCOPED_TRACE(target);
        p.dialogs().calls.clear();
        EXPECT_EQ(t.run("SAV", target), Flow::Continue);
        EXPECT_EQ(p.state.edit_file_name, good);
        ASSERT_EQ(p.dialogs().calls.size(), 1u);
        EXPECT_EQ(p.dialogs().calls[0].kind, platform::DialogCall::Kind::Message);
        EXPECT_NE(p.dialogs().calls[0].text.find(target), std::string::npos);
        EXPECT_TRUE(p.state.edit_bitmap.holds_image());
    }
    EXPECT_EQ(test::read_bytes(good), saved);
    EXPECT_EQ(test::read_bytes(p.work_dir.file("plain")), "x");
}

// The progress that a long save showed is gone before the box that says
// the save failed, in the real window.
TEST(SheetCommands, AFailedSaveSaysWhyWithNoProgressLeftBehindTheBox)
{
    test::SheetRig t(sizes(64, 64));
    auto& p = t.p;
    test::write_bytes(p.work_dir.file("plain"), "x");
    p.state.dialog_file_name = p.work_dir.file("plain/sheet.bmp");
    p.state.pending_command = "SAV";
    editor::dispatch_command(p.state);
    // Waits for the writing to end without collecting the result. The failure is reported only by
    // take_finished_saves below, which leaves room to put the progress up first.
    p.state.edit_saves.wait();
    p.form.show_progress(256, 418, 440, 441, "保存中", 60);  // as the passes showed it meanwhile
    const QProgressBar* bar = p.form.widget()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);

    // With the scripted answers off a real message box opens and blocks, so the driver has to look
    // at it and close it from inside its event loop.
    p.dialogs().enabled = false;
    // Starts as true so that the test also fails if the driver never got to see a box.
    bool progress_shown = true;
    QString text;
    test::ModalDriver driver({[&](QWidget* box) {
        progress_shown = bar->isVisible();
        if (const auto* message = qobject_cast<QMessageBox*>(box))
            text = message->text();
        // Queued, so the box closes after this callback has returned and not in the middle of it.
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
    }});
    editor::take_finished_saves(p.state);
    EXPECT_TRUE(driver.finished());
    EXPECT_TRUE(text.contains(QStringLiteral("plain/sheet.bmp"))) << text.toStdString();
    EXPECT_FALSE(progress_shown);
    EXPECT_FALSE(bar->isVisible());
}

TEST(SheetCommands, ANewSheetOfAChosenSizeIsWhiteUnnamedAtItsTopLeftAndOneStep)
{
    test::SheetRig t(sizes(64, 64, 1000, 1024));
    auto& p = t.p;
    p.state.edit_scroll_x = p.state.keyboard.ctrl_origin_x = 20;
    p.state.edit_scroll_y = p.state.keyboard.ctrl_origin_y = 7;
    const std::string old_name = p.state.edit_file_name;

    // Refused sizes are answered with the reason, and the dialog stays.
    p.dialogs().answer_size(platform::SheetSize{3000, 10});
    p.dialogs().answer_size(platform::SheetSize{600, 600});
    p.dialogs().answer_size(platform::SheetSize{20, 15, 2, 2});
    EXPECT_EQ(t.run("KNW"), Flow::ReenterLoop);
    // Three answers went into a single dialog call. 3000 x 10 breaks only the width limit, as its
    // product of 30000 is small. 600 x 600 breaks only the product limit, with 360000 over 262144.
    // 20 x 15 is accepted.
    ASSERT_EQ(p.dialogs().calls.size(), 1u);
    const platform::DialogCall& call = p.dialogs().calls[0];
    EXPECT_EQ(call.title, "新規作成");
    EXPECT_EQ(call.size.proposed, (platform::SheetSize{32, 32}));  // 1000 pixels: the partial chip counts
    EXPECT_FALSE(call.size.resize);
    ASSERT_EQ(call.refusals.size(), 2u);
    EXPECT_EQ(call.refusals[0], "幅は 1 から 2047 チップまでです。");
    EXPECT_EQ(call.refusals[1], "幅と高さの積は 262144 チップ（512 x 512 チップ分）までです。");

    EXPECT_EQ(p.state.edit_bitmap.width(), 640);
    EXPECT_EQ(p.state.edit_bitmap.height(), 480);
    for (auto [x, y] : {std::pair{0, 0}, {639, 479}})
        EXPECT_EQ(t.edit(x, y), 0xFFFFFFFFu);
    EXPECT_EQ(p.state.edit_file_name, "");
    EXPECT_EQ(p.state.edit_scroll_x, 0);
    EXPECT_EQ(p.state.edit_scroll_y, 0);
    // The 20 x 15 chip sheet in a view of 11 chips leaves 20 - 11 = 9 and 15 - 11 = 4 positions to
    // scroll.
    EXPECT_EQ(p.state.hscroll1->maximum(), 9);
    EXPECT_EQ(p.state.vscroll1->maximum(), 4);
    p.pass();
    EXPECT_EQ(p.form.pixel(8, 8), 0xFFFFFFu);
    EXPECT_TRUE(editor::has_unsaved_changes(p.state));

    // One step: the old sheet comes back with its size and name, and goes again.
    EXPECT_EQ(t.run("UND"), Flow::ReenterLoop);
    EXPECT_EQ(p.state.edit_bitmap.width(), 1000);
    EXPECT_EQ(t.edit(999, 1023), 0xFF203040u);
    EXPECT_EQ(p.state.edit_file_name, old_name);
    // Undo leads back to the sheet as its file holds it, so nothing counts as unsaved even though
    // a redo is still possible.
    EXPECT_FALSE(editor::has_unsaved_changes(p.state));
    EXPECT_EQ(t.run("RED"), Flow::ReenterLoop);
    EXPECT_EQ(p.state.edit_bitmap.width(), 640);
    EXPECT_EQ(p.state.edit_file_name, "");

    // Cancelled: nothing changes and nothing is pending.
    p.dialogs().answer_size(std::nullopt);
    EXPECT_EQ(t.run("KNW"), Flow::Continue);
    EXPECT_EQ(p.state.pending_command, "");
    // The one step is the new sheet that redo brought back; the cancelled dialog added none.
    EXPECT_EQ(p.state.edit_history.undo_count(), 1u);
    EXPECT_EQ(p.state.edit_bitmap.width(), 640);
}

// A 2 x 2 chip sheet of chip colours grown to 4 x 3 chips (and shrunk to one
// chip) with each anchor: where its top-left chip lands, and the new area.
TEST(SheetCommands, AResizedCanvasKeepsThePixelsWhereTheAnchorSays)
{
    // An anchor of 0 keeps the left or top edge, 1 the middle and 2 the right or bottom edge.
    // Going from 2 to 4 columns leaves two spare chips, so the middle shifts the sheet by one, 32
    // pixels. Going from 2 to 3 rows leaves one, and half of it rounds down to no shift. Shrinking
    // to one chip rounds the same way, so the middle keeps chip 0.
    const struct {
        int anchor_x, anchor_y;
        int at_x, at_y;                  // where old pixel (0, 0) lands on the 4 x 3 canvas
        int one_chip_col, one_chip_row;  // the old chip left on a 1 x 1 canvas
    } cases[] = {
        {0, 0, 0, 0, 0, 0},  {1, 0, 32, 0, 0, 0}, {2, 0, 64, 0, 1, 0},  {0, 1, 0, 0, 0, 0},   {1, 1, 32, 0, 0, 0},
        {2, 1, 64, 0, 1, 0}, {0, 2, 0, 32, 0, 1}, {1, 2, 32, 32, 0, 1}, {2, 2, 64, 32, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anchor_x << ", " << c.anchor_y);
        test::SheetRig t(sizes(64, 64, 64, 64));
        auto& p = t.p;
        t.run("COP");
        const std::string name = p.state.edit_file_name;
        p.state.dialog_sheet_size = {4, 3, c.anchor_x, c.anchor_y};
        EXPECT_EQ(t.run("RSZ"), Flow::ReenterLoop);
        ASSERT_EQ(p.state.edit_bitmap.width(), 128);
        ASSERT_EQ(p.state.edit_bitmap.height(), 96);
        EXPECT_EQ(t.edit(c.at_x, c.at_y), test::chip_colour(0, 0));
        EXPECT_EQ(t.edit(c.at_x + 63, c.at_y + 63), test::chip_colour(1, 1));
        // The new area is white: the pixel before the old left edge (or the
        // one after its right edge) and the row below or above it.
        EXPECT_EQ(t.edit(c.at_x > 0 ? c.at_x - 1 : 64, c.at_y), 0xFFFFFFFFu);
        EXPECT_EQ(t.edit(c.at_x, c.at_y > 0 ? c.at_y - 1 : 64), 0xFFFFFFFFu);
        EXPECT_EQ(p.state.edit_file_name, name);
        EXPECT_TRUE(editor::has_unsaved_changes(p.state));

        p.state.dialog_sheet_size = {1, 1, c.anchor_x, c.anchor_y};
        // Takes back the growth first, so the shrink starts from the 2 x 2 chip sheet again. The
        // size set above stays in the state for the RSZ that follows.
        t.run("UND");
        t.run("RSZ");
        ASSERT_EQ(p.state.edit_bitmap.width(), 32);
        EXPECT_EQ(t.edit(0, 0), test::chip_colour(c.one_chip_col, c.one_chip_row));
        EXPECT_EQ(t.edit(31, 31), test::chip_colour(c.one_chip_col, c.one_chip_row));
    }
}

TEST(SheetCommands, AResizeIsOneStepAndTheSameSizeIsNone)
{
    test::SheetRig t(sizes(64, 64, 48, 40));
    auto& p = t.p;  // a partial last chip each way
    t.run("COP");
    // The sheet grows from 48 x 40 to 64 x 64 pixels with its right and bottom edges held. It
    // moves by 16 and 24 pixels, which are not whole chips, and old pixel (0, 0) lands on (16,
    // 24).
    p.state.dialog_sheet_size = {2, 2, 2, 2};
    EXPECT_EQ(t.run("RSZ"), Flow::ReenterLoop);
    // Kept at the right and bottom edges, off the chip grid as the old sheet was.
    EXPECT_EQ(t.edit(16, 24), test::chip_colour(0, 0));
    EXPECT_EQ(t.edit(15, 23), 0xFFFFFFFFu);
    // One step for the copy and one for the resize.
    EXPECT_EQ(p.state.edit_history.undo_count(), 2u);

    t.run("UND");
    EXPECT_EQ(p.state.edit_bitmap.width(), 48);
    EXPECT_EQ(p.state.edit_bitmap.height(), 40);
    EXPECT_EQ(t.edit(0, 0), test::chip_colour(0, 0));
    EXPECT_EQ(t.edit(47, 39), test::chip_colour(1, 1));
    t.run("RED");
    EXPECT_EQ(p.state.edit_bitmap.width(), 64);

    // After the redo the sheet is 64 x 64 pixels, which already is 2 x 2 chips. The command
    // changes nothing, asks for no new loop entry and adds no step, whatever the anchor.
    p.state.dialog_sheet_size = {2, 2, 1, 1};
    EXPECT_EQ(t.run("RSZ"), Flow::Continue);
    EXPECT_EQ(p.state.edit_history.undo_count(), 2u);
}

TEST(SheetCommands, AResizedSheetWithTransparencyGetsATransparentNewArea)
{
    test::SheetRig t(sizes(64, 64, 64, 64));
    auto& p = t.p;
    QImage sheet(64, 64, QImage::Format_ARGB32);
    sheet.fill(0xFF336699u);
    // A single pixel that is not fully opaque is enough for the new area to become transparent
    // instead of white.
    sheet.setPixel(5, 5, 0x80112233u);
    ASSERT_TRUE(sheet.save(QString::fromStdString(p.work_dir.file("a.png"))));
    t.run("RDL", p.work_dir.file("a.png"));
    p.state.dialog_sheet_size = {3, 3, 0, 0};
    t.run("RSZ");
    EXPECT_EQ(t.edit(5, 5), 0x80112233u);
    EXPECT_EQ(t.edit(63, 63), 0xFF336699u);
    // Only the alpha is compared, since the colour behind a fully transparent pixel cannot be
    // seen.
    EXPECT_EQ(t.edit(64, 0) >> 24, 0u);
    EXPECT_EQ(t.edit(95, 95) >> 24, 0u);
    const std::string out = p.work_dir.file("out.png");
    t.run("SAV", out);
    // Read with QImage directly, so the check does not depend on the program's own loading. Pixel
    // (80, 80) is in the added third chip column and row.
    const QImage saved(QString::fromStdString(out));
    EXPECT_EQ(qAlpha(saved.pixel(80, 80)), 0);
    EXPECT_EQ(saved.pixel(5, 5), 0x80112233u);
}

// A command that cannot get the memory it needs says so and leaves the sheet
// as it was (its pixels, its size, and nothing to undo), in a child whose
// address space has far less room than one more sheet of 64 MB.
TEST(SheetCommands, ACommandWithoutMemoryLeavesTheSheetAsItWas)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers end the process on a failed allocation";
#endif
    struct Case {
        const char* code;
        const char* command;  // as the message names it
        int material_side;
    };
    // The copy needs a material as large as the sheet, because a 64-pixel one would cover only a
    // corner of it.
    const Case cases[] = {{"NEW", "新規", 64}, {"COP", "全コピー", 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        test::SheetRig t(sizes(c.material_side, c.material_side, 4096, 4096));
        // The block runs in a child process, where a failed expectation would not count in this
        // one. It therefore reports through its return code, a different number for each thing
        // that can be wrong.
        const int code = test::in_small_address_space(std::size_t{16} << 20, [&] {
            t.run(c.code);
            const std::vector<platform::DialogCall>& calls = t.p.dialogs().calls;
            if (calls.empty() || calls.back().title != "メモリ不足" ||
                calls.back().text.find(c.command) == std::string::npos)
                return 1;
            // Looks at opposite corners, so that a command which gave up partway through the sheet
            // is noticed as well.
            if (t.p.state.edit_bitmap.width() != 4096 || t.edit(0, 0) != 0xFF203040u ||
                t.edit(4095, 4095) != 0xFF203040u)
                return 2;
            if (editor::has_unsaved_changes(t.p.state) || t.p.state.edit_history.can_undo())
                return 3;
            return 0;
        });
        EXPECT_EQ(code, 0) << "1: not said, 2: the sheet changed, 3: a step was left, 100: an exception, -1: a signal";
    }
}

}  // namespace

TEST(SheetCommands, ASaveWritesTheSheetAsAskedAndCountsOnlyOnceItEnds)
{
    test::SheetRig t(sizes(64, 64));
    auto& p = t.p;
    // Dispatched without waiting for the save, as a pass does.
    const auto dispatch = [&p](const char* code, const std::string& file = {}) {
        if (!file.empty())
            p.state.dialog_file_name = file;
        p.state.pending_command = code;
        return editor::dispatch_command(p.state);
    };
    const auto saved_pixel = [](const std::string& path, int x, int y) {
        platform::Bitmap b;
        b.load(path);
        return b.pixel(x, y);
    };
    // The three colours tell the states of the sheet apart by one pixel: as loaded, after the copy
    // and after NEW.
    const std::uint32_t loaded = 0xFF203040u, copied = test::chip_colour(0, 0), white = 0xFFFFFFFFu;

    t.run("COP");
    const std::string first = p.work_dir.file("first.png");
    dispatch("SAV", first);
    EXPECT_TRUE(editor::has_unsaved_changes(p.state)) << "not saved before the save ended";
    // The new name is not taken on yet either: it comes with finish_saves, once the file is
    // written.
    EXPECT_EQ(p.state.edit_file_name, p.work_dir.file("e.bmp"));
    dispatch("NEW");  // meanwhile
    editor::finish_saves(p.state);
    EXPECT_EQ(saved_pixel(first, 0, 0), copied) << "the sheet as it was when the save was asked for";
    EXPECT_EQ(t.edit(0, 0), white);
    EXPECT_EQ(p.state.edit_file_name, first);
    EXPECT_TRUE(editor::has_unsaved_changes(p.state)) << "changed after the snapshot";
    t.run("UND");
    EXPECT_FALSE(editor::has_unsaved_changes(p.state)) << "back at what the file holds";

    // A second save waits for the first: the file ends as the later one asked.
    const std::string twice = p.work_dir.file("twice.bmp");
    // Two saves to one path, the first of the copied sheet and the second of the white one, are
    // under way before either is collected.
    dispatch("SAV", twice);
    dispatch("NEW");
    dispatch("SAV", twice);
    editor::finish_saves(p.state);
    EXPECT_EQ(saved_pixel(twice, 0, 0), white);
    EXPECT_FALSE(editor::has_unsaved_changes(p.state));

    // A sheet loaded while a save runs keeps its own name and state.
    dispatch("UND");
    const std::string before_load = p.work_dir.file("before_load.bmp");
    dispatch("SAV", before_load);
    EXPECT_EQ(dispatch("RDL", p.work_dir.file("e.bmp")), Flow::ReenterLoop);
    // This dispatch helper leaves out the loop entry that a ReenterLoop result asks for, so it is
    // done by hand.
    editor::enter_main_loop(p.state);
    editor::finish_saves(p.state);
    EXPECT_EQ(saved_pixel(before_load, 0, 0), copied);
    // The save ends after the load, yet it must not put its file name on the sheet that has
    // replaced the one it wrote.
    EXPECT_EQ(p.state.edit_file_name, p.work_dir.file("e.bmp"));
    EXPECT_EQ(t.edit(0, 0), loaded);
    EXPECT_FALSE(editor::has_unsaved_changes(p.state));
}

// A save names the sheet it wrote, at the step it wrote, whatever was put in
// its place while it ran: a sheet in place meanwhile keeps its own name, and
// the saved one is under the file's name when undo or redo bring it back.
TEST(SheetCommands, ASaveNamesOnlyTheSheetItWrote)
{
    test::SheetRig t(sizes(64, 64));
    auto& p = t.p;
    const auto dispatch = [&p](const char* code, const std::string& file = {}) {
        if (!file.empty())
            p.state.dialog_file_name = file;
        p.state.pending_command = code;
        // Enters the loop again when a command asks for it, but does not wait for saves, so the
        // next command meets one that has not been collected.
        if (editor::dispatch_command(p.state) == Flow::ReenterLoop)
            editor::enter_main_loop(p.state);
    };
    const std::string e = p.work_dir.file("e.bmp");
    const std::string b = p.work_dir.file("b.bmp");
    const std::string e2 = p.work_dir.file("e2.bmp");
    test::write_chip_sheet_bmp(b, 96, 96);

    t.run("COP");
    dispatch("SAV", e);
    // NWS takes its size from here and opens no dialog.
    p.state.dialog_sheet_size = {2, 2, 0, 0};
    dispatch("NWS");  // Ctrl+N while the save runs
    editor::finish_saves(p.state);
    EXPECT_EQ(p.state.edit_file_name, "") << "the new sheet has no file: Ctrl+S asks for one";
    EXPECT_TRUE(editor::has_unsaved_changes(p.state));
    t.run("UND");
    EXPECT_EQ(p.state.edit_file_name, e);
    EXPECT_FALSE(editor::has_unsaved_changes(p.state)) << "the sheet e.bmp now holds";

    // Loading b.bmp and undoing it leaves the load as a step to redo. The RED below can then bring
    // that sheet back while the save of the other one is still uncollected.
    t.run("RDL", b);
    t.run("UND");
    dispatch("SAV", e2);
    dispatch("RED");  // b.bmp back while the other sheet is saved
    editor::finish_saves(p.state);
    // The width tells which sheet is in place: b.bmp is 96 pixels wide, the other one 512.
    EXPECT_EQ(p.state.edit_bitmap.width(), 96);
    EXPECT_EQ(p.state.edit_file_name, b) << "the loaded sheet keeps its name";
    EXPECT_FALSE(editor::has_unsaved_changes(p.state));
    // Stepping back shows that the finished save was recorded with the sheet and step it wrote,
    // although another sheet was in place when it was collected.
    t.run("UND");
    EXPECT_EQ(p.state.edit_file_name, e2) << "the saved sheet comes back under its new name";
    EXPECT_FALSE(editor::has_unsaved_changes(p.state));
}
