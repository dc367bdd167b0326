#include "editor/sheet_commands.h"

#include "app/start_up.h"
#include "platform/form.h"
#include "platform/runtime_error.h"
#include "render/view_rendering.h"

namespace editor {

void clear_edit_sheet(EditorState& state)
{
    state.edit_bitmap.clear_white();
    render::redraw_edit_view(state);
}

void copy_material_sheet(EditorState& state)
{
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
}

void load_edit_sheet_file(EditorState& state)
{
    state.edit_file_name = state.dialog_file_name;
    state.edit_bitmap.release();
    app::load_edit_sheet(state);
}

}  // namespace editor
