#pragma once
// The command codes: what an input leaves in pending_command for the dispatch
// at the end of the same pass (editor/main_loop.cpp) to act on. The table
// gives each code, its name here, what posts it, what the dispatch calls for
// it, and whether the dispatch then re-enters the main loop.
//
// clang-format off
//   code   name                          posted by                             handled by                        re-enters
//   -----  ----------------------------  ------------------------------------  --------------------------------  --------------
//   "W"    scroll_material_up            W, keypad 8                           scroll_material_view, then "!"    no
//   "A"    scroll_material_left          A, keypad 4                           scroll_material_view, then "!"    no
//   "D"    scroll_material_right         D, keypad 6                           scroll_material_view, then "!"    no
//   "X"    scroll_material_down          X, keypad 2                           scroll_material_view, then "!"    no
//   "!"    show_material_view            material scroll bars, "W" to "X"      dispatch: bars set, view redrawn  no
//   "8"    scroll_edit_up                Up                                    scroll_edit_view                  no
//   "4"    scroll_edit_left              Left; Ctrl until a chord              scroll_edit_view                  no
//   "6"    scroll_edit_right             Right                                 scroll_edit_view                  no
//   "2"    scroll_edit_down              Down                                  scroll_edit_view                  no
//   "1"    key_space_enter               Space, Enter                          none (see below)                  no
//   "7"    key_page_up                   Page Up                               none                              no
//   "3"    key_page_down                 Page Down                             none                              no
//   "5"    key_end                       End                                   none                              no
//   "0"    key_home                      Home                                  none                              no
//   "FLH"  flip_stamp_left_right         H                                     turn_stamp                        no
//   "FLV"  flip_stamp_top_bottom         V                                     turn_stamp                        no
//   "RCW"  turn_stamp_clockwise          R                                     turn_stamp                        no
//   "RCC"  turn_stamp_counter_clockwise  Shift+R                               turn_stamp                        no
//   "ZIN"  zoom_in                       Ctrl+=, Ctrl++, Ctrl+wheel away       zoom_under_pointer                no
//   "ZOU"  zoom_out                      Ctrl+-, Ctrl+wheel towards            zoom_under_pointer                no
//   "ZRS"  zoom_reset                    Ctrl+0                                zoom_under_pointer                no
//   "GRD"  toggle_grid                   G                                     toggle_grid                       no
//   "FIL"  fill                          F; F held and a click or a drag       fill_chips                        no
//   "OVR"  switch_stamp_mode             O                                     switch_stamp_mode                 no
//   "NEW"  clear_sheet                   新規 BUTTON2_ON                       clear_edit_sheet                  no
//   "COP"  copy_material                 全コピー BUTTON9_ON                   copy_material_sheet               no
//   "UND"  undo                          Ctrl+Z                                undo_edit_step                    new size, load
//   "RED"  redo                          Ctrl+Y, Ctrl+Shift+Z                  redo_edit_step                    new size, load
//   "KSV"  save_key                      Ctrl+S                                save_or_choose_file_name          no
//   "KSA"  save_as_key                   Ctrl+Shift+S                          choose_save_file_name             no
//   "KNW"  new_sheet_key                 Ctrl+N                                choose_new_sheet_size             no
//   "KRS"  canvas_size_key               Ctrl+R                                choose_canvas_size                no
//   "NWS"  new_sheet                     size dialog of "KNW", Shift+新規      make_new_sheet                    when in place
//   "RSZ"  resize_sheet                  size dialog of "KRS", Shift+新規      resize_edit_sheet                 when in place
//   "SAV"  save                          保存 BUTTON89_ON; "KSV", "KSA"        save_edit_sheet                   no
//   "RDL"  load_edit                     読込 BUTTON122_ON; drop on edit view  load_edit_sheet_file              when in place
//   "RDR"  load_material                 読込 BUTTON1_ON                       add_material                      when added
//   "ADD"  add_materials                 named at start-up; drop on material   add_materials                     when added
//   "NEX"  next_material                 ≫ BUTTON118_ON                        next_material                     when it moved
//   "BAK"  previous_material             ≪ BUTTON119_ON                        previous_material                 when it moved
//   "DEL"  discard_material              破棄 BUTTON123_ON                     discard_material                  yes
//   "END"  ask_to_end                    終了 BUTTON93_ON                      exit_confirmation ("9" on yes)    no
//   "9"    end_program                   yes to the exit question (Esc too)    dispatch: the program ends        ends it
// clang-format on
//
// The Ctrl chords ("UND", "RED", "KSV", "KSA", "KNW", "KRS", "ZIN", "ZOU",
// "ZRS") first return the edit view to where it was when Ctrl went down
// (return_to_ctrl_origin). The dialogs of "KSV", "KSA", "KNW" and "KRS" post the code that acts on their
// answer ("SAV", "NWS", "RSZ"), for the same dispatch.
//
// "NEW", "COP", "NWS", "RSZ" and "RDL" prepare their sheet as whole-sheet
// work (sheet_work.h), and "RDR", "ADD", "NEX", "BAK" and "DEL" read the
// material so: a small sheet is in place by the end of the dispatch, a large
// one when a later pass finds it made, and the loop is entered again then.
// Meanwhile "NEW", "COP", "UND", "RED", "KNW", "KRS", "NWS", "RSZ", "RDL",
// "FIL", "RDR", "ADD", "NEX", "BAK" and "DEL" are refused (their code is
// cleared; files named at start-up wait), and painting waits while the edit
// sheet is being replaced; the rest go on.
//
// "FIL" comes from the keyboard poll when F is released with no click
// meanwhile, or from the pointer step for a click or a drag with F held (the
// request waits in state.tools). "OVR" switches the stamp mode, which the
// user's settings keep.
//
// Esc posts nothing: the keyboard poll asks the exit question itself and
// leaves "9" when the answer is yes. The edit view's scroll bars set the
// position and clear the code: the edit view is redrawn in every pass anyway.
// A file dialog that is cancelled, or gives a name QLX.INI could not hold,
// clears the code and leaves no name in dialog_file_name; a cancelled size
// dialog clears it too.
//
// "1", "7", "3", "5" and "0" have no handler, and that is intended: their keys
// are rows of the keyboard table like the others, so while one is down its
// code takes the place of a code an earlier row left in the same poll, and
// nothing moves (Down with Page Up held posts "7").
#include <string_view>

namespace editor::command {

inline constexpr std::string_view scroll_material_up = "W";
inline constexpr std::string_view scroll_material_left = "A";
inline constexpr std::string_view scroll_material_right = "D";
inline constexpr std::string_view scroll_material_down = "X";
inline constexpr std::string_view show_material_view = "!";

inline constexpr std::string_view scroll_edit_up = "8";
inline constexpr std::string_view scroll_edit_left = "4";
inline constexpr std::string_view scroll_edit_right = "6";
inline constexpr std::string_view scroll_edit_down = "2";

inline constexpr std::string_view key_space_enter = "1";
inline constexpr std::string_view key_page_up = "7";
inline constexpr std::string_view key_page_down = "3";
inline constexpr std::string_view key_end = "5";
inline constexpr std::string_view key_home = "0";

inline constexpr std::string_view flip_stamp_left_right = "FLH";
inline constexpr std::string_view flip_stamp_top_bottom = "FLV";
inline constexpr std::string_view turn_stamp_clockwise = "RCW";
inline constexpr std::string_view turn_stamp_counter_clockwise = "RCC";
inline constexpr std::string_view fill = "FIL";
inline constexpr std::string_view switch_stamp_mode = "OVR";

inline constexpr std::string_view zoom_in = "ZIN";
inline constexpr std::string_view zoom_out = "ZOU";
inline constexpr std::string_view zoom_reset = "ZRS";
inline constexpr std::string_view toggle_grid = "GRD";

inline constexpr std::string_view clear_sheet = "NEW";
inline constexpr std::string_view copy_material = "COP";
inline constexpr std::string_view undo = "UND";
inline constexpr std::string_view redo = "RED";
inline constexpr std::string_view save_key = "KSV";
inline constexpr std::string_view save_as_key = "KSA";
inline constexpr std::string_view new_sheet_key = "KNW";
inline constexpr std::string_view canvas_size_key = "KRS";
inline constexpr std::string_view new_sheet = "NWS";
inline constexpr std::string_view resize_sheet = "RSZ";
inline constexpr std::string_view save = "SAV";
inline constexpr std::string_view load_edit = "RDL";
inline constexpr std::string_view load_material = "RDR";
inline constexpr std::string_view add_materials = "ADD";
inline constexpr std::string_view next_material = "NEX";
inline constexpr std::string_view previous_material = "BAK";
inline constexpr std::string_view discard_material = "DEL";
inline constexpr std::string_view ask_to_end = "END";
inline constexpr std::string_view end_program = "9";

}  // namespace editor::command
