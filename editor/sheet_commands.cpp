#include "editor/sheet_commands.h"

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
    // Posted only with the name the dialog gave.
    const std::string name = state.dialog_file_name.value_or(std::string());
    try {
        state.edit_bitmap.save(name);
    } catch (const platform::WriteError& error) {
        // A failed save must not cost the user the sheet: the old file is
        // intact, so say why and go on editing under the old name.
        state.main_form->show_message("保存できません",
                                      "編集ファイルを保存できませんでした。\n" + error.file() + "\n" + error.reason());
        return;
    }
    state.edit_file_name = name;
    mark_saved(state);
}

void load_edit_sheet_file(EditorState& state)
{
    // The old sheet and its name are kept for undo; when too large to keep,
    // the sheet is released as it is.
    state.edit_history.take_sheet(StepKind::Load, state.edit_bitmap, state.edit_file_name);
    state.edit_file_name = state.dialog_file_name.value_or(std::string());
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
