#pragma once
#include "editor/editor_state.h"

namespace editor {

void clear_edit_sheet(EditorState& state);     // "NEW"
void copy_material_sheet(EditorState& state);  // "COP"
// "SAV": starts writing the sheet as it is now to the dialog's file name; the
// window goes on meanwhile. The sheet counts as saved under that name, or the
// failure is told, when the save ends (take_finished_saves).
void save_edit_sheet(EditorState& state);
// Once a pass: the outcome of the saves that ended, and the progress of one
// that runs for a while.
void take_finished_saves(EditorState& state);
void show_save_progress(EditorState& state);
// Waits for every save asked for and takes their outcome (the end of the
// program, tests).
void finish_saves(EditorState& state);
void load_edit_sheet_file(EditorState& state);  // "RDL", before the loop entry

// "NWS": a white sheet of dialog_sheet_size with no file name, the edit view
// at its top-left chip, in chips of the size the dialog chose from now on;
// the loop is entered again.
void make_new_sheet(EditorState& state);
// "RSZ": the edit sheet's pixels on a canvas of dialog_sheet_size, placed by
// its anchor; the new area is white, or transparent when the sheet has
// transparent pixels. True when the size changed: the loop is entered again.
bool resize_edit_sheet(EditorState& state);

// "UND" and "RED": take back the last step or make the last one taken back
// again, and show the sheet. True when that replaced the sheet by one loaded
// ("RDL"): then the loop is entered again, as after a load.
bool undo_edit_step(EditorState& state);
bool redo_edit_step(EditorState& state);
// The chords of Ctrl leave the edit view where it was when Ctrl went down.
void return_to_ctrl_origin(EditorState& state);

}  // namespace editor
