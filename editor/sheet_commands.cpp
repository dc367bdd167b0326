#include "editor/sheet_commands.h"

#include <chrono>
#include <new>
#include <string>

#include "app/start_up.h"
#include "editor/chip_size.h"
#include "editor/unsaved_changes.h"
#include "platform/files/file_identity.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"
#include "render/view_rendering.h"

namespace editor {

namespace {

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
    // The old sheet goes into the history whole, and a white one of its size
    // takes its place. Should memory not even suffice for the step's record,
    // that is said before the sheet is cleared where it is, for good.
    const int width = state.edit_bitmap.width();
    const int height = state.edit_bitmap.height();
    if (!state.edit_history.take_sheet(StepKind::Clear, state.edit_bitmap, state.edit_file_name)) {
        state.main_form->show_message(
            platform::translate("SheetCommands", "元に戻せません"),
            platform::translate("SheetCommands", "メモリが足りないため、この新規は元に戻せません。"));
        state.edit_bitmap.clear_white();
        render::redraw_edit_view(state);
        return;
    }
    try {
        state.edit_bitmap.create_blank(width, height);
    } catch (const std::bad_alloc&) {
        state.edit_history.give_back(state.edit_bitmap, state.edit_file_name);
        say_out_of_memory(state, platform::translate("MainForm", "新規"));
    }
    render::redraw_edit_view(state);
}

void copy_material_sheet(EditorState& state)
{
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
    const platform::BackgroundSaves::Progress progress = state.edit_saves.progress();
    if (!progress.running || progress.running_for < std::chrono::milliseconds(500) || progress.rows <= 0) {
        state.main_form->hide_progress();
        return;
    }
    const int percent = static_cast<int>(std::int64_t{progress.rows_done} * 100 / progress.rows);
    state.main_form->show_progress(256, 418, 440, 441, platform::translate("SheetCommands", "保存中"), percent);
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

void load_edit_sheet_file(EditorState& state)
{
    // The old sheet and its name are kept for undo, however large; should
    // memory not even suffice for that, it is said before the sheet goes.
    if (!state.edit_history.take_sheet(StepKind::Load, state.edit_bitmap, state.edit_file_name))
        state.main_form->show_message(
            platform::translate("SheetCommands", "元に戻せません"),
            platform::translate("SheetCommands", "メモリが足りないため、この読込は元に戻せません。"));
    state.edit_file_name = state.dialog_file_name.value_or(std::string());
    state.edit_bitmap.release();
    app::load_edit_sheet(state);
    mark_saved(state);
}

namespace {

// A size dialog's answer in pixels.
int pixels_of(const EditorState& state, int chips) { return chips * static_cast<int>(state.chip_size); }

// The sheet made for "NWS" or "RSZ", before the old one is given up: a sheet
// the memory cannot hold is refused with a message, and the old one stays.
bool make_sheet(EditorState& state, platform::Bitmap& sheet, int width, int height, std::uint32_t argb)
{
    try {
        sheet.create_filled(width, height, argb);
        return true;
    } catch (const std::bad_alloc&) {
        sheet.release();
        state.main_form->show_message(
            platform::translate("SheetCommands", "メモリが足りません"),
            platform::translate("SheetCommands", "この大きさのシートを作るメモリがありません。") + "\n" +
                platform::fill(platform::translate("SheetCommands", "%1 x %2 ピクセル"),
                               {std::to_string(width), std::to_string(height)}));
        return false;
    }
}

// The old sheet and its name go into the history and the new sheet takes its
// place. Should memory not even suffice for the step's record, that is said
// before the old sheet is let go.
void replace_sheet(EditorState& state, StepKind kind, platform::Bitmap& replacement)
{
    if (!state.edit_history.take_sheet(kind, state.edit_bitmap, state.edit_file_name)) {
        state.main_form->show_message(
            platform::translate("SheetCommands", "元に戻せません"),
            platform::translate("SheetCommands", "メモリが足りないため、この変更は元に戻せません。"));
        state.edit_bitmap.release();
    }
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

void make_new_sheet(EditorState& state)
{
    constexpr std::uint32_t white = 0xFFFFFFFFu;
    const platform::SheetSize& size = state.dialog_sheet_size;
    const int chip = size.chip_pixels != 0 ? size.chip_pixels : static_cast<int>(state.chip_size);
    platform::Bitmap fresh;
    if (!make_sheet(state, fresh, size.width * chip, size.height * chip, white))
        return;
    // The new sheet's chips are the chips from now on; the material sheet
    // and the old sheet in the history keep their pixels under the new grid.
    change_chip_size(state, chip);
    replace_sheet(state, StepKind::NewSheet, fresh);
    state.edit_file_name.clear();
    state.edit_scroll_x = 0;
    state.edit_scroll_y = 0;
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
    const std::uint32_t background = state.edit_bitmap.has_transparent_pixel() ? 0x00000000u : 0xFFFFFFFFu;
    platform::Bitmap resized;
    if (!make_sheet(state, resized, width, height, background))
        return false;
    const auto chip = static_cast<int>(state.chip_size);
    resized.copy_rect(state.edit_bitmap, 0, 0, static_cast<float>(old_width), static_cast<float>(old_height),
                      static_cast<float>(anchored_offset(size.anchor_x, old_width, width, chip)),
                      static_cast<float>(anchored_offset(size.anchor_y, old_height, height, chip)));
    replace_sheet(state, StepKind::Resize, resized);
    return true;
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
