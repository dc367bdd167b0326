#pragma once
// EditorState: everything the program remembers between two steps.
//
// There is exactly one, made at start-up and alive until the program ends. It
// is never copied and has no accessors: every routine takes it by reference
// and reads and writes its fields directly. Tests make a fresh one each, run
// passes one at a time and inspect it together with the window image.
//
// Its fields are the program's core state. Each feature built on top of them
// (the history, the saves, the recovery copy, the keyboard's chords, the
// stroke under way) is an owner of its own, reached by one member at the end:
// it keeps its state together and answers for it, so a new feature adds one
// member here, not a handful of loose fields.
//
// Numeric fields are single-precision floats holding whole numbers (the only
// fractions are sheet sizes divided by the chip size, which floats hold
// exactly); the four scroll positions are 16-bit integers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/chip_tools.h"
#include "editor/edit_history.h"
#include "editor/sheet_work.h"
#include "editor/stamp.h"
#include "editor/stroke.h"
#include "input/keyboard_poll_state.h"
#include "platform/image/background_saves.h"
#include "platform/image/bitmap.h"
#include "platform/window/sheet_size.h"
#include "render/view_geometry.h"

namespace platform {
class Form;
class Control;
class ScrollBar;
class TextBox;
}  // namespace platform

namespace app {
class RecoveryCopy;
class UserSettings;
}  // namespace app

namespace editor {

// The side of a chip, in pixels, as a folder's work may choose it: the unit
// of the views, the rulers, the selection and the paste. Held in chip_size.
inline constexpr int default_chip_pixels = 32;
using platform::max_chip_pixels;
using platform::min_chip_pixels;

inline constexpr int initial_material_slots = 51;
// The longest list material_count counts exactly: a float stops counting at 2^24.
inline constexpr float max_material_count = 16777216.0f;

struct EditorState {
    EditorState() = default;
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    // Sheets
    platform::Bitmap edit_bitmap;
    platform::Bitmap material_bitmap;  // never drawn into
    float edit_sheet_width = 0;        // pixels, read at each loop entry
    float edit_sheet_height = 0;
    float material_sheet_width = 0;
    float material_sheet_height = 0;
    // Square chips of this many pixels (whole, min_chip_pixels to
    // max_chip_pixels). Everything counted in chips is counted in these; the
    // sheets are pixels and keep them when it changes.
    float chip_size = default_chip_pixels;

    // Files. Entries of material_files from material_count on are not part of
    // the list; they may still hold names left over from a discard. The list
    // grows past its first 51 slots when needed.
    std::string edit_file_name;
    std::vector<std::string> material_files;
    float material_count = 0;
    float material_index = 0;
    std::optional<std::string> dialog_file_name;  // the last file dialog's name; none after a cancel
    // The size chosen in the last size dialog, in chips, and where the old
    // pixels stay; "NWS" and "RSZ" take it from here.
    platform::SheetSize dialog_sheet_size;
    std::string material_position_text;
    // Names waiting to join the material list, in order (the files named on
    // the command line); "ADD" appends them all.
    std::vector<std::string> waiting_material_files;
    // Folders among them that join as one material packed from their images
    // (a Shift drop, --pack), not as the images one by one.
    std::vector<std::string> folders_to_pack;
    // Why the settings file, which exists, could not be read at start-up;
    // empty when it was read or does not exist. It is then not written at exit.
    std::string settings_read_failure;

    // Views: the sheet chip at each view's top-left corner, and the edit
    // scroll position the edit rulers were last drawn for.
    std::int16_t edit_scroll_x = 0;
    std::int16_t edit_scroll_y = 0;
    std::int16_t material_scroll_x = 0;
    std::int16_t material_scroll_y = 0;
    float edit_ruler_x = 0;
    float edit_ruler_y = 0;
    // Where each view stands in the window and its zoom, and the chip grid.
    render::Views views;

    // Selection, in material view chips (not sheet chips: it stays put on the
    // screen when the material view scrolls), and the drag that makes it.
    float sel_left = 0;
    float sel_right = 0;
    float sel_top = 0;
    float sel_bottom = 0;
    float drag_start_col = 0;
    float drag_start_row = 0;
    float drag_end_col = 0;
    float drag_end_row = 0;
    float dragging = 0;

    // Pointer sample, rewritten in every pass.
    float pointer_x = 0;
    float pointer_y = 0;
    float hover_col = 0;
    float hover_row = 0;
    float material_hover_col = 0;
    // The material view's row under the pointer: hover_row's, unless the two
    // views are zoomed apart.
    float material_hover_row = 0;
    float sel_span_x = 0;
    float sel_span_y = 0;
    float frame_span_x = 0;
    float frame_span_y = 0;

    // The one pending command or key code; empty when none.
    std::string pending_command;

    // Scratch
    float loop_index = 0;
    float exit_answer = 0;
    std::string settings_record;

    // Handles, looked up once at start-up.
    platform::Form* main_form = nullptr;      // MAINFORM, "Quillox Ver1.01"
    platform::ScrollBar* hscroll1 = nullptr;  // no caption: the edit view's columns
    platform::ScrollBar* vscroll1 = nullptr;  // no caption: the edit view's rows
    platform::ScrollBar* hscroll2 = nullptr;  // no caption: the material view's columns
    platform::ScrollBar* vscroll2 = nullptr;  // no caption: the material view's rows
    platform::TextBox* edit2 = nullptr;       // no caption: the material's place in the list
    platform::Control* button1 = nullptr;     // "読込": a material sheet
    platform::Control* button2 = nullptr;     // "新規": the edit sheet cleared
    platform::Control* button9 = nullptr;     // "全コピー": the material copied into the edit sheet
    platform::Control* button89 = nullptr;    // "保存": the edit sheet saved
    platform::Control* button93 = nullptr;    // "終了"
    platform::Control* button118 = nullptr;   // "≫": the next material
    platform::Control* button119 = nullptr;   // "≪": the previous material
    platform::Control* button122 = nullptr;   // "読込": an edit sheet
    platform::Control* button123 = nullptr;   // "破棄": the material taken off the list
    // The edit file's name and the unsaved mark as the title last showed
    // them: a pass that changed neither leaves the title alone.
    struct TitleShown {
        std::string edit_file_name;
        bool unsaved = false;
        bool set = false;
    } title_shown;
    // What the last pass of the loop began from: the events the window had
    // seen, the sheets' generations and the history's place; settled once it
    // began, until it acts on a command or the loop is entered again. A pass
    // that begins from the same, with no key or button down and nothing
    // waiting, only pauses.
    struct PassStart {
        std::uint64_t events = 0;
        std::uint64_t edit_generation = 0;
        std::uint64_t material_generation = 0;
        // A stroke that ends changes the history, not always a pixel.
        std::uint64_t history_position = 0;
        bool stroke_open = false;
        bool settled = false;
    } last_pass;

    // The owners.
    //
    // The edit sheet's steps that can be undone and redone, and which file
    // names the sheet matches at which step: whether it is unsaved.
    EditHistory edit_history;
    // What painting puts down: the selection while plain, else pixels of its
    // own (flipped, turned or picked up).
    Stamp stamp;
    // The strokes under way over the edit view, the preview of the stamp.
    StrokeState stroke;
    // What the keyboard poll keeps between polls: Ctrl's chords, the stamp's keys.
    input::KeyboardPollState keyboard;
    // Fill, erase, and whether stamps go over by default.
    ChipTools tools;
    // The recovery copy of the edit sheet, when this run keeps one; it knows
    // what it was last handed.
    app::RecoveryCopy* recovery = nullptr;
    // The user's own settings, kept apart from any folder of work (none in
    // most tests).
    app::UserSettings* user_settings = nullptr;

    // A new, cleared, resized or copied-onto edit sheet, or one read from a
    // file, being prepared in a thread of its own; put in place when done.
    SheetWork sheet_work;

    // The saves of the edit sheet, written by a thread of their own, each
    // coming back with its ticket; last, so that at the end it finishes the
    // saves still queued before anything else goes.
    platform::BackgroundSaves edit_saves;
};

}  // namespace editor
