#pragma once
#include "editor/editor_state.h"
#include "editor/main_loop.h"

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
// The commands that replace the whole sheet ("NEW", "COP" over a large area,
// "RDL", "NWS", "RSZ") prepare the new sheet as whole-sheet work
// (sheet_work.h): a small one is in place when the command returns, a large
// one later, when land_sheet_work finds it done. Either way the sheet
// changes in one step, recorded in the history then.
//
// "RDL": true when the file is read and in place: the loop is entered again.
bool load_edit_sheet_file(EditorState& state);

// "NWS": a white sheet of dialog_sheet_size with no file name, the edit view
// at its top-left chip, in chips of the size the dialog chose from now on;
// true when it is in place: the loop is entered again.
bool make_new_sheet(EditorState& state);
// "RSZ": the edit sheet's pixels on a canvas of dialog_sheet_size, placed by
// its anchor; the new area is white, or transparent when the sheet has
// transparent pixels. True when the size changed and the sheet is in place:
// the loop is entered again.
bool resize_edit_sheet(EditorState& state);

// Once a pass, and right after a command started it: whole-sheet work that
// is done is put in place, or its failure said (the old sheet stays).
// ReenterLoop when the sheet's size or file may have changed.
Flow land_sheet_work(EditorState& state);
// Waits for whole-sheet work, the window drawing meanwhile, and puts it in
// place (tests, benchmarks).
Flow finish_sheet_work(EditorState& state);

// "UND" and "RED": take back the last step or make the last one taken back
// again, and show the sheet. True when that replaced the sheet by one loaded
// ("RDL"): then the loop is entered again, as after a load.
bool undo_edit_step(EditorState& state);
bool redo_edit_step(EditorState& state);
// The chords of Ctrl leave the edit view where it was when Ctrl went down.
void return_to_ctrl_origin(EditorState& state);

}  // namespace editor
