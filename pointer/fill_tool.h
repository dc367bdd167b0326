#pragma once
// The fill: F over the edit view fills the area of equal chips under the
// pointer with the stamp; with F held the left button fills instead of
// painting, a click the area it lands on, a drag the rectangle it covers.
// The pointer step and the keyboard poll only ask (editor::ChipTools); the
// dispatch of "FIL" fills.
#include "editor/editor_state.h"
#include "platform/window/keys.h"

namespace pointer {

// A place reported while the left button is held: a press with F held over
// a chip of the edit sheet starts a fill drag, and while one goes on each
// place moves its end. Whether the place belongs to the fill (then it
// paints nothing).
bool follow_fill_drag(editor::EditorState& state, const platform::StrokePoint& point, bool over_edit_chip);
// The button is up: a fill drag under way becomes the request it makes.
void end_fill_drag(editor::EditorState& state);
// The frame of the chips a fill drag under way covers.
void draw_fill_frame(editor::EditorState& state);

// "FIL": fills as the request says, as one step of the history, and forgets
// the request. Nothing happens where it reaches no chip of the sheet. On a
// sheet of more than SheetWork::in_place_pixels the area is found, and a
// large one filled, as sheet work in a thread; it is put in place when done.
void fill_chips(editor::EditorState& state);
// The chips of the mask filled through the history, one step.
void paint_fill(editor::EditorState& state, const editor::FillPlan& plan);

}  // namespace pointer
