#include "input/control_handlers.h"

#include "input/file_dialogs.h"
#include "input/file_drops.h"
#include "input/size_dialogs.h"
#include "platform/conversions.h"
#include "platform/window/form.h"

namespace input {

namespace {

std::int16_t position_of(const platform::ScrollBar& bar)
{
    return platform::to_scroll_position(static_cast<float>(bar.position()));
}

void post(editor::EditorState& state, platform::Form& form, std::string_view event, const char* command)
{
    form.bind(event, [&state, command](platform::Form&) { state.pending_command = command; });
}

}  // namespace

void bind_control_handlers(editor::EditorState& state, platform::Form& form)
{
    // The edit view is redrawn in every pass and needs no command; the material
    // view only on demand, hence "!".
    form.bind("HSCROLL1_CHANGE", [&state](platform::Form&) {
        state.edit_scroll_x = position_of(*state.hscroll1);
        state.pending_command.clear();
    });
    form.bind("VSCROLL1_CHANGE", [&state](platform::Form&) {
        state.edit_scroll_y = position_of(*state.vscroll1);
        state.pending_command.clear();
    });
    form.bind("HSCROLL2_CHANGE", [&state](platform::Form&) {
        state.material_scroll_x = position_of(*state.hscroll2);
        state.pending_command = "!";
    });
    form.bind("VSCROLL2_CHANGE", [&state](platform::Form&) {
        state.material_scroll_y = position_of(*state.vscroll2);
        state.pending_command = "!";
    });

    form.bind("BUTTON1_ON", [&state](platform::Form& owner) { choose_material_file(state, owner); });
    form.bind("BUTTON122_ON", [&state](platform::Form& owner) { choose_edit_file(state, owner); });
    form.bind("BUTTON89_ON", [&state](platform::Form& owner) { choose_save_file_name(state, owner); });

    // Shift+click on 新規 offers the size dialogs instead.
    form.bind("BUTTON2_ON", [&state](platform::Form& owner) {
        if (owner.event_with_shift())
            choose_sheet_dialog(state, owner);
        else
            state.pending_command = "NEW";
    });
    post(state, form, "BUTTON9_ON", "COP");
    post(state, form, "BUTTON118_ON", "NEX");
    post(state, form, "BUTTON119_ON", "BAK");
    post(state, form, "BUTTON123_ON", "DEL");
    post(state, form, "BUTTON93_ON", "END");

    form.bind_file_drop(
        [&state](platform::Form& owner, const platform::FileDrop& drop) { take_file_drop(state, owner, drop); });
}

}  // namespace input
