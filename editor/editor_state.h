#pragma once
// EditorState: everything the program remembers between two steps.
//
// There is exactly one, made at start-up and alive until the program ends. It
// is never copied and has no accessors: every routine takes it by reference
// and reads and writes its fields directly. Tests make a fresh one each, run
// passes one at a time and inspect it together with the window image.
//
// Numeric fields are single-precision floats holding whole numbers (the only
// fractions are sheet sizes divided by the chip size, which floats hold
// exactly); the four scroll positions are 16-bit integers.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "editor/edit_history.h"
#include "editor/stamp.h"
#include "platform/image/background_saves.h"
#include "platform/image/bitmap.h"
#include "platform/window/sheet_size.h"

namespace platform {
class Form;
class Control;
class ScrollBar;
class TextBox;
}  // namespace platform

namespace app {
class RecoveryCopy;
}  // namespace app

namespace editor {

// The side of a chip, in pixels, as a folder's work may choose it: the unit
// of the views, the rulers, the selection and the paste. Held in chip_size.
inline constexpr int default_chip_pixels = 32;
inline constexpr int min_chip_pixels = 4;
inline constexpr int max_chip_pixels = 256;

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
    // Edit files whose last load failed and that have not been saved to
    // since: a sheet under such a name (also one that undo brings back) did
    // not come from its file, so Ctrl+S does not replace it without asking.
    std::vector<std::string> unread_edit_files;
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

    // What painting puts down: the selection above while plain, else pixels
    // of its own (flipped, turned or picked up). Where the last paste of the
    // open stroke that composited landed, with the stamp it put down there:
    // the same stamp over the same place is not composited twice.
    Stamp stamp;
    struct CompositedPaste {
        bool valid = false;
        float x = 0, y = 0;                // sheet pixels
        float source_x = 0, source_y = 0;  // material pixels, for a plain stamp
        std::uint64_t stamp_serial = 0;
        std::uint64_t material_generation = 0;
        bool operator==(const CompositedPaste&) const = default;
    } last_composited;
    // The visible part of a stamp with pixels of its own as it would land,
    // shown under the hover frame.
    platform::Bitmap stamp_preview;

    // A drag with the right button over the edit view picks up a stamp: its
    // corners in edit view chips, and whether it is under way.
    float picking = 0;
    float pick_start_col = 0;
    float pick_start_row = 0;
    float pick_end_col = 0;
    float pick_end_row = 0;

    // Pointer sample, rewritten in every pass.
    float pointer_x = 0;
    float pointer_y = 0;
    float hover_col = 0;
    float hover_row = 0;
    float material_hover_col = 0;
    float sel_span_x = 0;
    float sel_span_y = 0;
    float frame_span_x = 0;
    float frame_span_y = 0;
    // The stroke of the left button: 1 from the place where it went down
    // until it is released, and the last place reported meanwhile (relative
    // to the edit view, as pointer_x and pointer_y), where the next move's
    // chips start.
    float stroke_held = 0;
    float stroke_x = 0;
    float stroke_y = 0;
    // Shift was down at the sample: the stamp is composited over the sheet.
    bool stamp_composite = false;

    // The one pending command or key code; empty when none.
    std::string pending_command;

    // The steps of the edit sheet that can be undone and redone.
    EditHistory edit_history;

    // Ctrl chords, kept by the keyboard poll: whether Ctrl was down at the
    // last poll that read the keys, the edit scroll position when it went
    // down, and whether a chord was made since Ctrl went down (then Ctrl no
    // longer scrolls).
    bool ctrl_held = false;
    std::int16_t ctrl_origin_x = 0;
    std::int16_t ctrl_origin_y = 0;
    bool ctrl_chord_made = false;

    // The keys that flip and turn the stamp (H, V, R) held at the last poll
    // that read them, one bit each: they act once per press.
    unsigned stamp_keys_held = 0;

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

    // The history position at which the edit sheet matched its file (see
    // editor/unsaved_changes.h).
    std::uint64_t saved_position = 0;

    // Saves of the edit sheet still being written, oldest first, each with
    // what its end makes true when it succeeds: the history position its
    // snapshot was taken at, under which name, of which loaded sheet (a load
    // meanwhile makes the sheet another one, whose name and state stay).
    struct PendingSave {
        std::string file_name;
        std::uint64_t position = 0;
        std::uint64_t sheet_serial = 0;
    };
    std::deque<PendingSave> pending_saves;
    std::uint64_t edit_sheet_serial = 0;  // counts the loads of the edit sheet

    // The recovery copy of the edit sheet, when this run keeps one, and what
    // it was last told: the history position (none yet at first), whether
    // the sheet was unsaved, and its file name.
    app::RecoveryCopy* recovery = nullptr;
    std::uint64_t recovery_position = UINT64_MAX;
    bool recovery_unsaved = false;
    std::string recovery_file_name;

    // The thread that writes the saves; last, so that at the end it finishes
    // the saves still queued before anything else goes.
    platform::BackgroundSaves edit_saves;
};

}  // namespace editor
