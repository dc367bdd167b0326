#include "app/start_up.h"

#include <algorithm>
#include <cstddef>

#include "app/crash_recovery.h"
#include "app/settings_file.h"
#include "editor/chip_size.h"
#include "editor/unsaved_changes.h"
#include "input/control_handlers.h"
#include "platform/conversions.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"

namespace app {

namespace {

constexpr int blank_side = 512;

}  // namespace

void start_up(editor::EditorState& state, platform::Form& main_form, std::vector<std::string> material_files,
              int chip_pixels)
{
    state.main_form = &main_form;

    // The description spells every name in capitals; the lookup ignores case.
    state.hscroll1 = &main_form.scroll_bar("HSCROLL1");
    state.vscroll1 = &main_form.scroll_bar("VSCROLL1");
    state.hscroll2 = &main_form.scroll_bar("HSCROLL2");
    state.vscroll2 = &main_form.scroll_bar("VSCROLL2");
    state.edit2 = &main_form.text_box("edit2");
    state.button1 = &main_form.control("button1");
    state.button2 = &main_form.control("button2");
    state.button118 = &main_form.control("button118");
    state.button119 = &main_form.control("button119");
    state.button89 = &main_form.control("button89");
    state.button93 = &main_form.control("button93");
    state.button122 = &main_form.control("button122");
    state.button123 = &main_form.control("button123");
    state.button9 = &main_form.control("button9");
    // The size dialogs have no button of their own: 新規 says where they are.
    state.button2->set_tool_tip(
        "クリック: 白で消去します\n"
        "Shift+クリック: 新規作成 (Ctrl+N) またはキャンバスのサイズ (Ctrl+R)");
    input::bind_control_handlers(state, main_form);

    state.material_files.assign(editor::initial_material_slots, std::string());
    read_settings(state);
    if (editor::valid_chip_size(chip_pixels))
        state.chip_size = static_cast<float>(chip_pixels);

    // Nothing of the view survives a restart: every run starts at the first
    // material, both views at their top-left chip.
    state.edit_scroll_x = 0;
    state.edit_scroll_y = 0;
    state.material_scroll_x = 0;
    state.material_scroll_y = 0;
    state.material_index = 0;

    load_material_sheet(state);
    load_edit_sheet(state);
    editor::mark_saved(state);
    state.waiting_material_files = std::move(material_files);
    // Work an earlier run did not save, left behind when it did not end normally.
    offer_recovery(state);
}

void load_material_sheet(editor::EditorState& state)
{
    try {
        if (state.material_count == 0) {
            state.material_bitmap.create_blank(blank_side, blank_side);
        } else {
            const int index = platform::to_index(state.material_index);
            if (index < 0 || static_cast<std::size_t>(index) >= state.material_files.size())
                state.material_bitmap.create_blank(blank_side, blank_side);
            else
                state.material_bitmap.load(state.material_files[static_cast<std::size_t>(index)]);
        }
    } catch (const platform::RuntimeError&) {
        // A material that cannot be loaded shows as a blank sheet; its name stays.
        state.material_bitmap.create_blank(blank_side, blank_side);
    }

    // An empty list is at position 0 of 0.
    const float position = state.material_count == 0 ? 0 : state.material_index + 1;
    state.material_position_text = platform::number_text(position) + "/" + platform::number_text(state.material_count);
    state.edit2->set_text(state.material_position_text);
}

void load_edit_sheet(editor::EditorState& state)
{
    try {
        if (!state.edit_file_name.empty())
            state.edit_bitmap.load(state.edit_file_name);
        else
            state.edit_bitmap.create_blank(blank_side, blank_side);
        state.edit_history.mark_read(state.edit_file_name);
    } catch (const platform::RuntimeError&) {
        // An edit file that cannot be loaded gives a blank sheet; the name is kept.
        state.edit_bitmap.create_blank(blank_side, blank_side);
        state.edit_history.mark_unread(state.edit_file_name);
    }
}

}  // namespace app
