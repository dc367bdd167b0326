#pragma once
// The stamp beyond the plain material selection: flipped and turned by the
// keys, picked up from the edit sheet with the right button, shown as it
// would land under the hover frame, and put down replacing or composited.
#include "editor/editor_state.h"
#include "editor/stamp.h"

namespace pointer {

// Flips or turns the stamp; a plain stamp first becomes a copy of the
// material selection as the material view shows it.
void turn_stamp(editor::EditorState& state, editor::StampTurn how);

// The right-button drag over the edit view: starts at the hover chip, follows
// it, and at the release takes a copy of the chips it covers as the stamp.
void pick_step(editor::EditorState& state, bool hover_valid);
// The frame of the chips that the drag under way covers.
void draw_pick_frame(editor::EditorState& state);

// A stamp with pixels of its own, as it would land at the hover chip, over
// the part of the edit view that the hover frame covers.
void draw_stamp_preview(editor::EditorState& state);

// The stamp's pixels as painting puts them down now: its own, or a copy of
// the material selection as the material view shows it.
editor::Stamp stamp_as_painted(const editor::EditorState& state);

// With E held: the stamp's footprint at the hover chip made fully transparent.
void erase_under_stamp(editor::EditorState& state);

// The paste of a stamp that is not simply copied from the material sheet:
// one with pixels of its own, or any stamp composited (Shift).
void paste_stamp(editor::EditorState& state);

}  // namespace pointer
