/*
 * Connects the form's events to the editor state. Scroll bars store their position, and buttons
 * either leave a command in pending_command or call a dialog function at once. There is room for
 * one command, so a later event replaces what an earlier one left. The handlers hold the state by
 * reference, so it must outlive them, and bind_control_handlers has to run before
 * run_waiting_events can reach them.
 */
#include "input/control_handlers.h"

#include "editor/commands.h"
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

// The handler keeps a view, not the text, so command must refer to text that lives as long as the
// binding, such as a constant.
void post(editor::EditorState& state, platform::Form& form, std::string_view event, std::string_view command)
{
    form.bind(event, [&state, command](platform::Form&) { state.pending_command = command; });
}

}  // namespace

void bind_control_handlers(editor::EditorState& state, platform::Form& form)
{
    // The edit view is redrawn in every pass and needs no command; the material
    // view only on demand, hence "!".
    form.bind("HSCROLL1_CHANGE", [&state](platform::Form&) {
        // The bar is looked up through state when the event arrives, so it must be set by then,
        // not yet at binding.
        state.edit_scroll_x = position_of(*state.hscroll1);
        state.pending_command.clear();
    });
    form.bind("VSCROLL1_CHANGE", [&state](platform::Form&) {
        state.edit_scroll_y = position_of(*state.vscroll1);
        state.pending_command.clear();
    });
    form.bind("HSCROLL2_CHANGE", [&state](platform::Form&) {
        state.material_scroll_x = position_of(*state.hscroll2);
        state.pending_command = editor::command::show_material_view;
    });
    form.bind("VSCROLL2_CHANGE", [&state](platform::Form&) {
        state.material_scroll_y = position_of(*state.vscroll2);
        state.pending_command = editor::command::show_material_view;
    });

    // These three run their dialog function inside the handler instead of posting a command;
    // run_waiting_events lists them by name.
    form.bind("BUTTON1_ON", [&state](platform::Form& owner) { choose_material_file(state, owner); });
    form.bind("BUTTON122_ON", [&state](platform::Form& owner) { choose_edit_file(state, owner); });
    form.bind("BUTTON89_ON", [&state](platform::Form& owner) { choose_save_file_name(state, owner); });

    // Shift+click on 新規 offers the size dialogs instead.
    form.bind("BUTTON2_ON", [&state](platform::Form& owner) {
        if (owner.event_with_shift())
            choose_sheet_dialog(state, owner);
        else
            state.pending_command = editor::command::clear_sheet;
    });
    post(state, form, "BUTTON9_ON", editor::command::copy_material);
    post(state, form, "BUTTON118_ON", editor::command::next_material);
    post(state, form, "BUTTON119_ON", editor::command::previous_material);
    post(state, form, "BUTTON123_ON", editor::command::discard_material);
    post(state, form, "BUTTON93_ON", editor::command::ask_to_end);

    form.bind_file_drop(
        [&state](platform::Form& owner, const platform::FileDrop& drop) { take_file_drop(state, owner, drop); });
}

void run_waiting_events(platform::Form& form)
{
    // Picks out file drops and the buttons whose handlers above call a dialog function. BUTTON2
    // counts only with Shift, since without it the handler just posts a command. A button newly
    // bound to a dialog needs its name here as well.
    form.dispatch_waiting_events([](const platform::Form::WaitingEvent& event) {
        return event.file_drop || event.name == "BUTTON1_ON" || event.name == "BUTTON122_ON" ||
               event.name == "BUTTON89_ON" || (event.name == "BUTTON2_ON" && event.with_shift);
    });
}

}  // namespace input
