#include "editor/sheet_commands.h"

#include <new>
#include <string>

#include "app/start_up.h"
#include "editor/unsaved_changes.h"
#include "platform/window/form.h"
#include "platform/runtime_error.h"
#include "render/view_rendering.h"

namespace editor {

namespace {

void say_out_of_memory(EditorState& state, const char* command)
{
    state.main_form->show_message("メモリ不足", std::string("メモリが足りないため、") + command +
                                                  "を実行できませんでした。編集シートはそのままです。");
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
        state.main_form->show_message("元に戻せません", "メモリが足りないため、この新規は元に戻せません。");
        state.edit_bitmap.clear_white();
        render::redraw_edit_view(state);
        return;
    }
    try {
        state.edit_bitmap.create_blank(width, height);
    } catch (const std::bad_alloc&) {
        state.edit_history.give_back(state.edit_bitmap, state.edit_file_name);
        say_out_of_memory(state, "新規");
    }
    render::redraw_edit_view(state);
}

void copy_material_sheet(EditorState& state)
{
    try {
        state.edit_history.record_area(StepKind::CopyAll, state.edit_bitmap, 0, 0,
                                       static_cast<std::int64_t>(state.material_sheet_width),
                                       static_cast<std::int64_t>(state.material_sheet_height));
    } catch (const std::bad_alloc&) {
        say_out_of_memory(state, "全コピー");
        return;
    }
    state.edit_bitmap.copy_rect(state.material_bitmap, 0, 0, state.material_sheet_width, state.material_sheet_height, 0,
                                0);
    render::redraw_edit_view(state);
}

void save_edit_sheet(EditorState& state)
{
    try {
        state.edit_bitmap.save(state.dialog_file_name);
    } catch (const platform::WriteError& error) {
        // A failed save must not cost the user the sheet: the old file is
        // intact, so say why and go on editing under the old name.
        state.main_form->show_message("保存できません",
                                      "編集ファイルを保存できませんでした。\n" + error.file() + "\n" + error.reason());
        return;
    }
    state.edit_file_name = state.dialog_file_name;
    mark_saved(state);
}

void load_edit_sheet_file(EditorState& state)
{
    // The old sheet and its name are kept for undo, however large; should
    // memory not even suffice for that, it is said before the sheet goes.
    if (!state.edit_history.take_sheet(StepKind::Load, state.edit_bitmap, state.edit_file_name))
        state.main_form->show_message("元に戻せません", "メモリが足りないため、この読込は元に戻せません。");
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
