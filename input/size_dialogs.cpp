/*
 * Asks the user for the size of a new sheet or of the resized canvas and posts the command that
 * goes with the answer. Both questions pass through one helper, which differs between them only by
 * title, resize flag and command, and the menu leads to either. The sheet itself is not changed
 * here: only the answer and pending_command are left in the state.
 */
#include "input/size_dialogs.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "editor/commands.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"

namespace input {

namespace {

// The edit sheet's size in chips, a last partial chip counted whole.
platform::SheetSize current_size(const editor::EditorState& state)
{
    // The division is done in float so that ceil still sees the fraction: 100 pixels in chips of
    // 32 give 3.125, hence 4.
    const auto chips = [&state](int pixels) {
        return static_cast<int>(std::ceil(static_cast<float>(pixels) / state.chip_size));
    };
    return {chips(state.edit_bitmap.width()), chips(state.edit_bitmap.height()), 0, 0};
}

void ask(editor::EditorState& state, platform::Form& owner, std::string title, bool resize, std::string_view command)
{
    platform::SizeQuestion question;
    question.title = std::move(title);
    question.proposed = current_size(state);
    question.chip_pixels = static_cast<int>(state.chip_size);
    question.choose_chip = !resize;
    question.resize = resize;
    // The exact pixels go along, as the rounded chip count cannot give them back: 4 chips of 32
    // would read as 128, not 100.
    question.current_width = state.edit_bitmap.width();
    question.current_height = state.edit_bitmap.height();
    const std::optional<platform::SheetSize> answer = owner.ask_size(question);
    // On a cancel dialog_sheet_size keeps its former value, so it holds a new answer only when the
    // command is posted.
    if (!answer) {
        state.pending_command.clear();
        return;
    }
    state.dialog_sheet_size = *answer;
    state.pending_command = command;
}

}  // namespace

void choose_new_sheet_size(editor::EditorState& state, platform::Form& owner)
{
    ask(state, owner, platform::translate("SizeDialogs", "新規作成"), false, editor::command::new_sheet);
}

void choose_canvas_size(editor::EditorState& state, platform::Form& owner)
{
    ask(state, owner, platform::translate("SizeDialogs", "キャンバスのサイズ"), true, editor::command::resize_sheet);
}

void choose_sheet_dialog(editor::EditorState& state, platform::Form& owner)
{
    // Nor a size while the sheet is being replaced.
    if (state.sheet_work.busy()) {
        state.pending_command.clear();
        return;
    }
    // The letters pick an item from the keyboard; the chords stand beside.
    switch (owner.choose(platform::translate("MainForm", "新規"),
                         {platform::translate("SizeDialogs", "新規作成(&N)...\tCtrl+N"),
                          platform::translate("SizeDialogs", "キャンバスのサイズ(&R)...\tCtrl+R")})) {
    // The case numbers are the items' places in the list above, so both must be reordered
    // together.
    case 0:
        choose_new_sheet_size(state, owner);
        break;
    case 1:
        choose_canvas_size(state, owner);
        break;
    default:
        state.pending_command.clear();
        break;
    }
}

}  // namespace input
