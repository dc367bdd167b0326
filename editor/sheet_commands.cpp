#include "editor/sheet_commands.h"

#include <chrono>

#include "app/start_up.h"
#include "editor/unsaved_changes.h"
#include "platform/window/form.h"
#include "platform/runtime_error.h"
#include "render/view_rendering.h"

namespace editor {

void clear_edit_sheet(EditorState& state)
{
    // The old sheet goes into the history whole, and a white one of its size
    // takes its place; only a sheet too large to keep is cleared where it is.
    const int width = state.edit_bitmap.width();
    const int height = state.edit_bitmap.height();
    if (state.edit_history.take_sheet(StepKind::Clear, state.edit_bitmap, state.edit_file_name))
        state.edit_bitmap.create_blank(width, height);
    else
        state.edit_bitmap.clear_white();
    render::redraw_edit_view(state);
}

void copy_material_sheet(EditorState& state)
{
    state.edit_history.record_area(StepKind::CopyAll, state.edit_bitmap, 0, 0,
                                   static_cast<std::int64_t>(state.material_sheet_width),
                                   static_cast<std::int64_t>(state.material_sheet_height));
    state.edit_bitmap.copy_rect(state.material_bitmap, 0, 0, state.material_sheet_width, state.material_sheet_height, 0,
                                0);
    render::redraw_edit_view(state);
}

void save_edit_sheet(EditorState& state)
{
    // The file gets the sheet as it is now; its pixels are shared with the
    // snapshot, not copied, unless the sheet changes while it is written.
    state.edit_saves.start(state.edit_bitmap.snapshot(), state.dialog_file_name);
    state.pending_saves.push_back({state.dialog_file_name, state.edit_history.position(), state.edit_sheet_serial});
}

void take_finished_saves(EditorState& state)
{
    for (const platform::BackgroundSaves::Outcome& outcome : state.edit_saves.take_finished()) {
        if (state.pending_saves.empty())
            break;
        const EditorState::PendingSave save = state.pending_saves.front();
        state.pending_saves.pop_front();
        if (!outcome.saved) {
            // A failed save must not cost the user the sheet: the old file is
            // intact, so say why and go on editing under the old name.
            state.main_form->show_message("保存できません",
                                          "編集ファイルを保存できませんでした。\n" + outcome.file + "\n" + outcome.reason);
            continue;
        }
        if (save.sheet_serial != state.edit_sheet_serial)
            continue;
        state.edit_file_name = save.file_name;
        state.saved_position = save.position;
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
    state.main_form->show_progress(256, 418, 440, 441, "保存中", percent);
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
    // The old sheet and its name are kept for undo; when too large to keep,
    // the sheet is released as it is.
    state.edit_history.take_sheet(StepKind::Load, state.edit_bitmap, state.edit_file_name);
    ++state.edit_sheet_serial;
    state.edit_file_name = state.dialog_file_name;
    state.edit_bitmap.release();
    app::load_edit_sheet(state);
    mark_saved(state);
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
    state.edit_scroll_x = state.ctrl_origin_x;
    state.edit_scroll_y = state.ctrl_origin_y;
    state.hscroll1->set_position(state.edit_scroll_x);
    state.vscroll1->set_position(state.edit_scroll_y);
    render::redraw_edit_view(state);
}

}  // namespace editor
