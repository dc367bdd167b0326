#include "editor/main_loop.h"

#include <algorithm>

#include "app/crash_recovery.h"
#include "app/exit_confirmation.h"
#include "app/main_form_description.h"
#include "app/recovery_copy.h"
#include "app/settings_file.h"
#include "app/user_settings.h"
#include "editor/commands.h"
#include "editor/keyboard_scrolling.h"
#include "editor/material_list.h"
#include "editor/sheet_commands.h"
#include "editor/unsaved_changes.h"
#include "editor/view_commands.h"
#include "input/control_handlers.h"
#include "input/file_dialogs.h"
#include "input/size_dialogs.h"
#include "platform/conversions.h"
#include "platform/window/form.h"
#include "pointer/fill_tool.h"
#include "pointer/pointer_editing.h"
#include "pointer/stamp_editing.h"
#include "render/view_geometry.h"
#include "render/view_rendering.h"

namespace editor {

int run_main_loop(EditorState& state)
{
    // The outer loop is the loop entry: a command that replaced a sheet or
    // changed the material list abandons its pass and comes back here.
    for (;;) {
        enter_main_loop(state);
        for (;;) {
            const Flow flow = main_loop_pass(state);
            if (flow == Flow::EndProgram) {
                // A sheet being prepared is let go: the sheet in place is the
                // one the exit question asked about. A save asked for is part
                // of the work: it ends, and is told when it fails, before the
                // program does.
                state.sheet_work.abandon();
                finish_saves(state);
                return 0;
            }
            if (flow == Flow::ReenterLoop)
                break;
        }
    }
}

namespace {

// The window's background, palette silver, where no view or control stands.
constexpr int background_colour = 14;

// A trough click moves the view by the same share of it whatever the chip
// size, the zoom or the view's size: the window's steps are for the default
// view's chips.
int trough_step(int default_step, float view_chips)
{
    return std::max(1, platform::to_index(static_cast<float>(default_step) * view_chips / render::default_view_chips));
}

// A view whose sheet changed size is brought into the new range: a position
// beyond it comes back to the range's end, so that the view, its rulers and
// its scroll bar show the same chips. While the size stays, so does the
// position (the keys may take it a chip past the bar's end on a sheet whose
// last chip is partial).
void set_range(platform::ScrollBar& bar, float sheet_side, float old_side, float chip, float view_chips,
               std::int16_t& position)
{
    const int maximum = platform::to_index(sheet_side / chip - view_chips);
    bar.set_range(0, maximum);
    bar.set_trough_step(trough_step(bar.description().trough_step, view_chips));
    if (sheet_side != old_side)
        position = static_cast<std::int16_t>(std::clamp<int>(position, 0, std::max(maximum, 0)));
}

// The scroll bars' ranges for the sheets and the views as they are now; a
// sheet whose size is not the old one brings its view's position into range.
void set_ranges(EditorState& state, float old_edit_width, float old_edit_height, float old_material_width,
                float old_material_height)
{
    const float chip = state.chip_size;
    const render::View& edit = state.views.edit;
    const render::View& material = state.views.material;
    set_range(*state.hscroll2, state.material_sheet_width, old_material_width, chip, material.chips_across(chip),
              state.material_scroll_x);
    set_range(*state.vscroll2, state.material_sheet_height, old_material_height, chip, material.chips_down(chip),
              state.material_scroll_y);
    set_range(*state.hscroll1, state.edit_sheet_width, old_edit_width, chip, edit.chips_across(chip),
              state.edit_scroll_x);
    set_range(*state.vscroll1, state.edit_sheet_height, old_edit_height, chip, edit.chips_down(chip),
              state.edit_scroll_y);
    state.hscroll1->set_position(state.edit_scroll_x);
    state.vscroll1->set_position(state.edit_scroll_y);
    state.hscroll2->set_position(state.material_scroll_x);
    state.vscroll2->set_position(state.material_scroll_y);
}

// The views and the controls laid out for the window's client area now.
void lay_out_window(EditorState& state)
{
    const platform::Form& form = *state.main_form;
    render::lay_out_views(state.views, form.client_width(), form.client_height());
    app::place_controls(state);
}

}  // namespace

void fit_views(EditorState& state)
{
    // A view that now shows more chips than its sheet has left to show is
    // brought back, so that it ends at the sheet's end where it can.
    set_ranges(state, -1, -1, -1, -1);
    render::draw_ruler_frames(state);
    render::redraw_material_view(state);
    render::redraw_edit_view(state);
}

void follow_window_size(EditorState& state)
{
    platform::Form& form = *state.main_form;
    if (form.client_width() == state.views.client_width && form.client_height() == state.views.client_height)
        return;
    lay_out_window(state);
    // Nothing drawn before stands where it stood: all of it again.
    form.fill_box(0, 0, static_cast<float>(form.client_width() - 1), static_cast<float>(form.client_height() - 1),
                  background_colour);
    fit_views(state);
}

void enter_main_loop(EditorState& state)
{
    // Sheet sizes as they are now.
    const float old_edit_width = state.edit_sheet_width;
    const float old_edit_height = state.edit_sheet_height;
    const float old_material_width = state.material_sheet_width;
    const float old_material_height = state.material_sheet_height;
    state.edit_sheet_height = static_cast<float>(state.edit_bitmap.height());
    state.edit_sheet_width = static_cast<float>(state.edit_bitmap.width());
    state.material_sheet_height = static_cast<float>(state.material_bitmap.height());
    state.material_sheet_width = static_cast<float>(state.material_bitmap.width());

    // The views for the window as it is; ranges from the sheet sizes and the
    // views, and the positions brought into them where a sheet changed size.
    if (state.main_form->client_width() != state.views.client_width ||
        state.main_form->client_height() != state.views.client_height) {
        lay_out_window(state);
        state.main_form->fill_box(0, 0, static_cast<float>(state.main_form->client_width() - 1),
                                  static_cast<float>(state.main_form->client_height() - 1), background_colour);
    }
    set_ranges(state, old_edit_width, old_edit_height, old_material_width, old_material_height);

    render::draw_ruler_frames(state);
    state.sel_left = 0;
    state.sel_right = 0;
    state.sel_top = 0;
    state.sel_bottom = 0;
    render::redraw_material_view(state);

    // Events that waited meanwhile may move the views, but their commands
    // are dropped.
    input::run_waiting_events(*state.main_form);
    state.pending_command.clear();
    state.last_pass.settled = false;
}

namespace {

// Whether this pass can only pause: the last one began from the same events
// and sheets and acted on nothing, so that it already drew the views and the
// frame as they are, took what the keyboard and the recovery copy had to
// say, and neither has anything new. Such a pass costs what the
// toolkit's wake-up costs. With the pause turned off (tests, benches driving
// passes back to back) every pass does all of its work.
bool only_pauses(EditorState& state)
{
    platform::Form& form = *state.main_form;
    EditorState::PassStart& last = state.last_pass;
    const EditorState::PassStart now{form.events_seen(),
                                     state.edit_bitmap.generation(),
                                     state.material_bitmap.generation(),
                                     state.edit_history.position(),
                                     state.edit_history.stroke_open(),
                                     true};
    const bool resting =
        last.settled && now.events == last.events && now.edit_generation == last.edit_generation &&
        now.material_generation == last.material_generation && now.history_position == last.history_position &&
        now.stroke_open == last.stroke_open && form.pause_enabled() && state.pending_command.empty() &&
        state.waiting_material_files.empty() && state.tools.fill_request.kind == FillRequest::Kind::None &&
        !form.event_waiting() && !form.any_key_down() && !form.ctrl_chord_waiting() && !form.left_button_down() &&
        !form.right_button_down() && !(state.recovery && state.recovery->stop_report_waiting());
    last = now;
    return resting;
}

}  // namespace

Flow main_loop_pass(EditorState& state)
{
    // Saves that ended make the sheet saved, or say why not; then the close
    // guard and the recovery copy follow the last pass's changes. While a
    // save or whole-sheet work runs or has ended, every pass does all of its
    // work.
    const bool busy = !state.edit_saves.all_taken() || state.sheet_work.busy();
    take_finished_saves(state);
    // Whole-sheet work that is done takes the sheet's place, in one step.
    if (land_sheet_work(state) == Flow::ReenterLoop)
        return Flow::ReenterLoop;
    const bool resting = only_pauses(state) && !busy;
    if (!resting) {
        note_changes(state);
        app::keep_recovery_current(state);
        // A window that was resized shows its views laid out anew.
        follow_window_size(state);
        // Show the edit sheet (this also wipes the last hover frame).
        render::redraw_edit_view(state);
        // One control event, or else the keyboard. A pass that took one, or
        // files, changed what the next one shows.
        if (state.main_form->event_waiting() || !state.waiting_material_files.empty())
            state.last_pass.settled = false;
        pointer::service_input(state);
        // Files named at start-up come in once nothing else is pending (nor is
        // a sheet being made or read).
        if (state.pending_command.empty() && !state.waiting_material_files.empty() && !state.sheet_work.busy())
            input::take_material_files(state, *state.main_form);
    }
    // Hover frame, the pause, drag selection and paste.
    pointer::pointer_step(state, resting);
    // A close that ends the program keeps the material list and the edit
    // file's name, as the exit button does. Held back while something is
    // unsaved: the close box asks first.
    if (state.main_form->closed() || (state.main_form->take_close_request() && app::close_confirmation(state))) {
        app::write_settings(state);
        return Flow::EndProgram;
    }

    if (state.pending_command.empty())
        return Flow::Continue;
    state.last_pass.settled = false;
    const Flow flow = dispatch_command(state);
    if (flow != Flow::Continue)
        return flow;
    if (!state.pending_command.empty()) {
        state.hscroll1->set_position(state.edit_scroll_x);
        state.vscroll1->set_position(state.edit_scroll_y);
    }
    return Flow::Continue;
}

Flow dispatch_command(EditorState& state)
{
    // The tests run in this order; a material scroll turns its code into "!",
    // which the test after them then acts on in the same pass.
    std::string& code = state.pending_command;
    // While the sheet is being replaced, what would change it is refused.
    if (state.sheet_work.refuses(code))
        code.clear();
    if (code == command::scroll_material_up || code == command::scroll_material_left ||
        code == command::scroll_material_right || code == command::scroll_material_down)
        scroll_material_view(state);
    if (code == command::show_material_view) {
        state.hscroll2->set_position(state.material_scroll_x);
        state.vscroll2->set_position(state.material_scroll_y);
        render::redraw_material_view(state);
    }
    if (code == command::end_program)
        return Flow::EndProgram;
    // The stamp's flips and quarter turns.
    if (code == command::flip_stamp_left_right)
        pointer::turn_stamp(state, StampTurn::FlipLeftRight);
    if (code == command::flip_stamp_top_bottom)
        pointer::turn_stamp(state, StampTurn::FlipTopBottom);
    if (code == command::turn_stamp_clockwise)
        pointer::turn_stamp(state, StampTurn::Clockwise);
    if (code == command::turn_stamp_counter_clockwise)
        pointer::turn_stamp(state, StampTurn::CounterClockwise);
    if (code == command::switch_stamp_mode)
        app::switch_stamp_mode(state);
    if (code == command::fill)
        pointer::fill_chips(state);
    if (code == command::clear_sheet)
        clear_edit_sheet(state);
    if (code == command::copy_material)
        copy_material_sheet(state);
    // The chords of Ctrl: the view goes back to where it was when Ctrl went
    // down. Ctrl+S saves under the edit file's name, and asks for one as the
    // save button does when there is none; Ctrl+Shift+S always asks. Ctrl+N
    // and Ctrl+R ask for a size.
    const bool zoom = code == command::zoom_in || code == command::zoom_out || code == command::zoom_reset;
    if (code == command::undo || code == command::redo || code == command::save_key || code == command::save_as_key ||
        code == command::new_sheet_key || code == command::canvas_size_key || zoom)
        return_to_ctrl_origin(state);
    // Ctrl with =, +, - or 0, or with the wheel, zooms the view under the pointer.
    if (zoom)
        zoom_under_pointer(state);
    if (code == command::toggle_grid)
        toggle_grid(state);
    if (code == command::undo && undo_edit_step(state))
        return Flow::ReenterLoop;
    if (code == command::redo && redo_edit_step(state))
        return Flow::ReenterLoop;
    if (code == command::save_key)
        input::save_or_choose_file_name(state, *state.main_form);
    if (code == command::save_as_key)
        input::choose_save_file_name(state, *state.main_form);
    if (code == command::new_sheet_key)
        input::choose_new_sheet_size(state, *state.main_form);
    if (code == command::canvas_size_key)
        input::choose_canvas_size(state, *state.main_form);
    if (code == command::new_sheet && make_new_sheet(state))
        return Flow::ReenterLoop;
    if (code == command::resize_sheet && resize_edit_sheet(state))
        return Flow::ReenterLoop;
    if (code == command::save)
        save_edit_sheet(state);
    // A load over unsaved work asks first; no keeps the sheet as it is.
    if (code == command::load_edit && !app::load_confirmation(state))
        code.clear();
    if (code == command::load_edit && load_edit_sheet_file(state))
        return Flow::ReenterLoop;
    if (code == command::load_material && add_material(state))
        return Flow::ReenterLoop;
    if (code == command::add_materials && add_materials(state))
        return Flow::ReenterLoop;
    if (code == command::next_material && next_material(state))
        return Flow::ReenterLoop;
    if (code == command::previous_material && previous_material(state))
        return Flow::ReenterLoop;
    if (code == command::discard_material) {
        discard_material(state);
        return Flow::ReenterLoop;
    }
    if (code == command::ask_to_end) {
        app::exit_confirmation(state);
        if (code == command::end_program)
            return Flow::EndProgram;
        code.clear();
    }
    if (code == command::scroll_edit_up || code == command::scroll_edit_left || code == command::scroll_edit_right ||
        code == command::scroll_edit_down)
        scroll_edit_view(state);
    return Flow::Continue;
}

}  // namespace editor
