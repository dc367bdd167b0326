#include "editor/sheet_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <string>

#include "app/start_up.h"
#include "editor/chip_size.h"
#include "editor/unsaved_changes.h"
#include "platform/files/file_identity.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"
#include "pointer/fill_tool.h"
#include "render/view_rendering.h"

namespace editor {

namespace {

constexpr std::uint32_t white = 0xFFFFFFFFu;
// The sheet of a load without a name.
constexpr int blank_side = 512;

// command: the button's caption, translated.
void say_out_of_memory(EditorState& state, const std::string& command)
{
    state.main_form->show_message(
        platform::translate("SheetCommands", "メモリ不足"),
        platform::fill(
            platform::translate("SheetCommands",
                                "メモリが足りないため、%1を実行できませんでした。編集シートはそのままです。"),
            {command}));
}

}  // namespace

void clear_edit_sheet(EditorState& state)
{
    // A white sheet of the old one's size is made; once it is, the old sheet
    // goes into the history whole and the white one takes its place.
    const int width = state.edit_bitmap.width();
    const int height = state.edit_bitmap.height();
    state.edit_history.end_stroke(state.edit_bitmap);
    state.sheet_work.start(
        {StepKind::Clear, 0, {}, width, height},
        [width, height](platform::Bitmap& sheet, platform::SheetJob::Progress& progress) {
            platform::make_filled(sheet, progress, width, height, white);
        },
        std::int64_t{width} * height, height);
    land_sheet_work(state);
}

void copy_material_sheet(EditorState& state)
{
    const std::int64_t across =
        std::min<std::int64_t>(static_cast<std::int64_t>(state.material_sheet_width), state.edit_bitmap.width());
    const std::int64_t down =
        std::min<std::int64_t>(static_cast<std::int64_t>(state.material_sheet_height), state.edit_bitmap.height());
    if (across * down > SheetWork::in_place_pixels) {
        // A copy over most of a large sheet makes the sheet anew beside the
        // old one, which the history then keeps whole.
        const int width = static_cast<int>(state.material_sheet_width);
        const int height = static_cast<int>(state.material_sheet_height);
        state.edit_history.end_stroke(state.edit_bitmap);
        state.sheet_work.start(
            {StepKind::CopyAll, 0, {}, state.edit_bitmap.width(), state.edit_bitmap.height()},
            [under = state.edit_bitmap.share_pixels(), over = state.material_bitmap.share_pixels(), width, height](
                platform::Bitmap& sheet, platform::SheetJob::Progress& progress) {
                platform::make_copied_over(sheet, progress, under, over, width, height);
            },
            std::int64_t{state.edit_bitmap.width()} * state.edit_bitmap.height(), state.edit_bitmap.height());
        land_sheet_work(state);
        return;
    }
    try {
        state.edit_history.change(StepKind::CopyAll, state.edit_bitmap, 0, 0,
                                  static_cast<std::int64_t>(state.material_sheet_width),
                                  static_cast<std::int64_t>(state.material_sheet_height), [&](platform::Bitmap& sheet) {
                                      sheet.copy_rect(state.material_bitmap, 0, 0, state.material_sheet_width,
                                                      state.material_sheet_height, 0, 0);
                                  });
    } catch (const std::bad_alloc&) {
        say_out_of_memory(state, platform::translate("MainForm", "全コピー"));
        return;
    }
    render::redraw_edit_view(state);
}

void save_edit_sheet(EditorState& state)
{
    // The file gets the sheet as it is now; its pixels are shared with the
    // snapshot, not copied, unless the sheet changes while it is written.
    // Posted only with the name the dialog gave. A stroke under way ends
    // here, so that the step the file holds is one the history can return to.
    // The ticket says what a good outcome makes true: this sheet, at this
    // step of its history, is what the file holds.
    state.edit_history.end_stroke(state.edit_bitmap);
    state.edit_saves.start(
        state.edit_bitmap.snapshot(),
        {state.dialog_file_name.value_or(std::string()), state.edit_history.position(), state.edit_history.sheet()},
        static_cast<int>(state.chip_size));
}

void take_finished_saves(EditorState& state)
{
    for (const platform::BackgroundSaves::Outcome& outcome : state.edit_saves.take_finished()) {
        const platform::BackgroundSaves::Ticket& save = outcome.ticket;
        if (!outcome.saved) {
            // A failed save must not cost the user the sheet: the old file is
            // intact, so say why and go on editing under the old name. Its
            // progress is over and goes first, not to stand behind the box.
            state.main_form->hide_progress();
            state.main_form->show_message(platform::translate("SheetCommands", "保存できません"),
                                          platform::translate("SheetCommands", "編集ファイルを保存できませんでした。") +
                                              "\n" + outcome.file + "\n" + outcome.reason);
            continue;
        }
        // The file now holds the sheet as saved, whatever it held before.
        state.edit_history.mark_read(save.file_name);
        state.edit_history.note_on_disk(save.file_name, platform::identify_file(save.file_name));
        if (state.edit_history.mark_saved(save.file_name, save.step, save.sheet))
            state.edit_file_name = save.file_name;
    }
    show_save_progress(state);
}

void show_save_progress(EditorState& state)
{
    // Only a save that takes a while shows how far it is, between the two
    // button groups.
    // Whole-sheet work shows its own when no save does.
    constexpr std::chrono::milliseconds a_while(500);
    const platform::BackgroundSaves::Progress progress = state.edit_saves.progress();
    if (progress.running && progress.running_for >= a_while && progress.rows > 0) {
        const int percent = static_cast<int>(std::int64_t{progress.rows_done} * 100 / progress.rows);
        state.main_form->show_progress(256, 418, 440, 441, platform::translate("SheetCommands", "保存中"), percent);
        return;
    }
    const SheetWork& work = state.sheet_work;
    if (work.busy() && !work.done() && work.running_for() >= a_while) {
        const bool reading = work.purpose().material || work.purpose().kind == StepKind::Load;
        state.main_form->show_progress(
            256, 418, 440, 441,
            reading ? platform::translate("SheetCommands", "読込中") : platform::translate("SheetCommands", "作成中"),
            work.percent());
        return;
    }
    state.main_form->hide_progress();
}

void finish_saves(EditorState& state)
{
    // The window keeps drawing meanwhile (input waits in its queue).
    while (!state.edit_saves.wait_for(std::chrono::milliseconds(20))) {
        show_save_progress(state);
        state.main_form->pause(1);
    }
    take_finished_saves(state);
    state.main_form->hide_progress();
}

bool load_edit_sheet_file(EditorState& state)
{
    // What stands at the name is noted before the file is read: a change
    // while it is read makes the next Ctrl+S ask rather than pass unseen.
    // A file whose header claims a large image is read in a thread.
    std::string file_name = state.dialog_file_name.value_or(std::string());
    if (!file_name.empty())
        state.edit_history.note_on_disk(file_name, platform::identify_file(file_name));
    state.sheet_work.start(
        {.kind = StepKind::Load, .file_name = file_name},
        [file_name](platform::Bitmap& sheet, platform::SheetJob::Progress& progress) {
            if (file_name.empty())
                platform::make_filled(sheet, progress, blank_side, blank_side, white);
            else if (!progress.stop.load(std::memory_order_relaxed))
                sheet.load(file_name);
        },
        SheetWork::pixels_to_read(file_name), 0);
    return land_sheet_work(state) == Flow::ReenterLoop;
}

namespace {

// A size dialog's answer in pixels.
int pixels_of(const EditorState& state, int chips) { return chips * static_cast<int>(state.chip_size); }

// A sheet for "NWS" or "RSZ" that the memory could not hold: said, and the
// old one stays.
void say_no_room_for(EditorState& state, int width, int height)
{
    state.main_form->show_message(platform::translate("SheetCommands", "メモリが足りません"),
                                  platform::translate("SheetCommands", "この大きさのシートを作るメモリがありません。") +
                                      "\n" +
                                      platform::fill(platform::translate("SheetCommands", "%1 x %2 ピクセル"),
                                                     {std::to_string(width), std::to_string(height)}));
}

// The old sheet and its name go into the history, leaving the sheet empty.
// Should memory not even suffice for the step's record, that is said before
// the old sheet is let go.
void hand_old_sheet_over(EditorState& state, StepKind kind)
{
    if (!state.edit_history.take_sheet(kind, state.edit_bitmap, state.edit_file_name)) {
        state.main_form->show_message(
            platform::translate("SheetCommands", "元に戻せません"),
            kind == StepKind::Clear
                ? platform::translate("SheetCommands", "メモリが足りないため、この新規は元に戻せません。")
            : kind == StepKind::Load
                ? platform::translate("SheetCommands", "メモリが足りないため、この読込は元に戻せません。")
                : platform::translate("SheetCommands", "メモリが足りないため、この変更は元に戻せません。"));
        state.edit_bitmap.release();
    }
}

// The new sheet takes the old one's place, which the history keeps.
void replace_sheet(EditorState& state, StepKind kind, platform::Bitmap& replacement)
{
    hand_old_sheet_over(state, kind);
    state.edit_bitmap.swap_image(replacement);
}

// Where the old pixels start across (or down) a side that goes from old_side
// to new_side pixels: at the start, at the end, or in the middle with the
// offset rounded toward zero to whole chips, so that chips stay on the grid.
int anchored_offset(int anchor, int old_side, int new_side, int chip)
{
    const int grown = new_side - old_side;
    if (anchor == 2)
        return grown;
    if (anchor == 1)
        return grown / 2 / chip * chip;
    return 0;
}

}  // namespace

bool make_new_sheet(EditorState& state)
{
    const platform::SheetSize& size = state.dialog_sheet_size;
    const int chip = size.chip_pixels != 0 ? size.chip_pixels : static_cast<int>(state.chip_size);
    const int width = size.width * chip;
    const int height = size.height * chip;
    state.edit_history.end_stroke(state.edit_bitmap);
    state.sheet_work.start(
        {StepKind::NewSheet, chip, {}, width, height},
        [width, height](platform::Bitmap& sheet, platform::SheetJob::Progress& progress) {
            platform::make_filled(sheet, progress, width, height, white);
        },
        std::int64_t{width} * height, height);
    return land_sheet_work(state) == Flow::ReenterLoop;
}

bool resize_edit_sheet(EditorState& state)
{
    const platform::SheetSize& size = state.dialog_sheet_size;
    const int old_width = state.edit_bitmap.width();
    const int old_height = state.edit_bitmap.height();
    const int width = pixels_of(state, size.width);
    const int height = pixels_of(state, size.height);
    if (width == old_width && height == old_height)
        return false;
    const auto chip = static_cast<int>(state.chip_size);
    const int dx = anchored_offset(size.anchor_x, old_width, width, chip);
    const int dy = anchored_offset(size.anchor_y, old_height, height, chip);
    state.edit_history.end_stroke(state.edit_bitmap);
    state.sheet_work.start(
        {StepKind::Resize, 0, {}, width, height},
        [from = state.edit_bitmap.share_pixels(), width, height, dx, dy](platform::Bitmap& sheet,
                                                                         platform::SheetJob::Progress& progress) {
            platform::make_resized(sheet, progress, from, width, height, dx, dy);
        },
        std::int64_t{width} * height, height);
    return land_sheet_work(state) == Flow::ReenterLoop;
}

Flow land_sheet_work(EditorState& state)
{
    if (!state.sheet_work.done())
        return Flow::Continue;
    SheetWork::Finished work = state.sheet_work.take();
    const SheetWork::Purpose& purpose = work.purpose;
    const bool made = work.outcome == platform::SheetJob::Outcome::Made;
    // Its progress is over, and goes before any message.
    show_save_progress(state);
    if (purpose.fill) {
        // A large area comes filled on a sheet of its own, which takes the
        // sheet's place as one step; a small one is painted now.
        if (!made)
            say_out_of_memory(state, platform::translate("SheetCommands", "塗りつぶし"));
        else if (work.sheet->holds_image())
            replace_sheet(state, StepKind::Stroke, *work.sheet);
        else
            pointer::paint_fill(state, *purpose.fill);
        render::redraw_edit_view(state);
        return Flow::Continue;
    }
    if (purpose.material) {
        // The material list already names it; a file that could not be read
        // shows as a blank sheet.
        state.material_bitmap.release();
        app::put_read_material_sheet(state, made ? work.sheet.get() : nullptr);
        return Flow::ReenterLoop;
    }
    Flow flow = Flow::Continue;
    switch (purpose.kind) {
    case StepKind::Clear:
    case StepKind::CopyAll:
        if (!made) {
            say_out_of_memory(state, purpose.kind == StepKind::Clear ? platform::translate("MainForm", "新規")
                                                                     : platform::translate("MainForm", "全コピー"));
            break;
        }
        replace_sheet(state, purpose.kind, *work.sheet);
        break;
    case StepKind::NewSheet:
        if (!made) {
            say_no_room_for(state, purpose.width, purpose.height);
            break;
        }
        // The new sheet's chips are the chips from now on; the material sheet
        // and the old sheet in the history keep their pixels under the new grid.
        change_chip_size(state, purpose.chip);
        replace_sheet(state, StepKind::NewSheet, *work.sheet);
        state.edit_file_name.clear();
        state.edit_scroll_x = 0;
        state.edit_scroll_y = 0;
        flow = Flow::ReenterLoop;
        break;
    case StepKind::Resize:
        if (!made) {
            say_no_room_for(state, purpose.width, purpose.height);
            break;
        }
        replace_sheet(state, StepKind::Resize, *work.sheet);
        flow = Flow::ReenterLoop;
        break;
    case StepKind::Load:
        // The old sheet and its name are kept for undo, however large; a
        // file that could not be read gives a blank sheet under its name.
        hand_old_sheet_over(state, StepKind::Load);
        state.edit_file_name = purpose.file_name;
        app::put_read_edit_sheet(state, made ? work.sheet.get() : nullptr);
        mark_saved(state);
        flow = Flow::ReenterLoop;
        break;
    case StepKind::Stroke:
        break;
    }
    render::redraw_edit_view(state);
    return flow;
}

Flow finish_sheet_work(EditorState& state)
{
    // The window keeps drawing meanwhile (input waits in its queue).
    while (!state.sheet_work.wait_for(std::chrono::milliseconds(20))) {
        show_save_progress(state);
        state.main_form->pause(1);
    }
    return land_sheet_work(state);
}

static bool show_exchanged(EditorState& state, const EditStep* step)
{
    render::redraw_edit_view(state);
    const bool resized = static_cast<float>(state.edit_bitmap.width()) != state.edit_sheet_width ||
                         static_cast<float>(state.edit_bitmap.height()) != state.edit_sheet_height;
    return resized || (step != nullptr && step->kind == StepKind::Load);
}

bool undo_edit_step(EditorState& state)
{
    return show_exchanged(state, state.edit_history.undo(state.edit_bitmap, state.edit_file_name));
}

bool redo_edit_step(EditorState& state)
{
    return show_exchanged(state, state.edit_history.redo(state.edit_bitmap, state.edit_file_name));
}

void return_to_ctrl_origin(EditorState& state)
{
    state.edit_scroll_x = state.keyboard.ctrl_origin_x;
    state.edit_scroll_y = state.keyboard.ctrl_origin_y;
    state.hscroll1->set_position(state.edit_scroll_x);
    state.vscroll1->set_position(state.edit_scroll_y);
    render::redraw_edit_view(state);
}

}  // namespace editor
