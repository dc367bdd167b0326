/*
 * Writes the sheets and settings file, starts the program on them, then drives it by command
 * codes, direct changes to its state or pointer input, all acting on one shared state record.
 */
#include "support/sheet_rig.h"

#include "render/view_rendering.h"
#include "support/view_points.h"

namespace test {

SheetRig::SheetRig(const SheetFiles& files)
{
    write_chip_sheet_bmp(p.work_dir.file("m.bmp"), files.material_width, files.material_height);
    write_solid_bmp(p.work_dir.file("e.bmp"), files.edit_width, files.edit_height, 0x203040);
    // Written before start(), which reads it; with no edit file named the last field is "", though
    // e.bmp still exists.
    write_bytes(p.work_dir.file("QLX.INI"), "\"" + p.work_dir.file("m.bmp") + "\",END,\"" +
                                                (files.edit_file_named ? p.work_dir.file("e.bmp") : "") + "\"\r\n");
    state.recovery = files.recovery;
    p.start();
}

editor::Flow SheetRig::run(const char* code) { return static_cast<editor::Flow>(p.dispatch(code)); }

editor::Flow SheetRig::run(const char* code, const std::string& file)
{
    state.dialog_file_name = file;
    return run(code);
}

void SheetRig::show_material_from(int col, int row)
{
    state.material_scroll_x = static_cast<std::int16_t>(col);
    state.material_scroll_y = static_cast<std::int16_t>(row);
    render::redraw_material_view(state);
}

void SheetRig::select(float left, float top, float right, float bottom)
{
    state.drag_start_col = left;
    state.drag_start_row = top;
    state.drag_end_col = right;
    state.drag_end_row = bottom;
    render::redraw_material_view(state);
}

void SheetRig::pass_at(int col, int row, bool left_down)
{
    // Aims 5 pixels inside the chip: column 2 gives x = 8 + 64 + 5 = 77.
    send_pointer(p.form, edit_view_x(col, 5), view_y(row, 5), left_down);
    p.pass();
}

void SheetRig::stroke(const std::vector<std::pair<int, int>>& chips)
{
    for (const auto& [col, row] : chips)
        pass_at(col, row, true);
    // Releases over the last chip pressed, so the stroke reaches no other; chips must not be
    // empty, as back() needs an element.
    pass_at(chips.back().first, chips.back().second, false);
}

}  // namespace test
