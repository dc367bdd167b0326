#pragma once
// The tools beside the stamp: filling chips with it (F), erasing under it
// (E), and whether stamps go over the sheet or replace its pixels (O). One
// owner reached from the record: the keyboard poll and the pointer step
// leave what the keys and the button ask for here, the dispatch of "FIL"
// acts on it.
#include <cstdint>

namespace editor {

// What a fill is asked to cover, in sheet chips.
struct FillRequest {
    enum class Kind {
        None,
        AtPointer,  // the area of equal chips under the pointer, when the fill runs
        Area,       // the area of equal chips that holds chip (col, row)
        Rectangle,  // the chips from (col, row) to (end_col, end_row), corners in any order
    };
    Kind kind = Kind::None;
    std::int32_t col = 0;
    std::int32_t row = 0;
    std::int32_t end_col = 0;
    std::int32_t end_row = 0;
};

struct ChipTools {
    // The default of painting: replace the sheet's pixels (false), or go
    // over them (true). Shift held asks for the other one.
    bool stamps_over = false;
    bool composite_with_shift(bool shift) const { return stamps_over != shift; }

    // E held at the pointer sample (without Ctrl): painting and filling make
    // the chips they reach fully transparent.
    bool erasing = false;

    // F: held at the pointer sample (without Ctrl); held at the last poll
    // that read the keys; and spent, once a press of the left button (or Ctrl)
    // came while it was held: its release then fills nothing.
    bool fill_key_down = false;
    bool fill_key_held = false;
    bool fill_key_spent = false;

    // A press of the left button with F held over the edit view: the chips
    // from its start to where the pointer is now, in sheet chips, until the
    // release turns them into a request.
    bool fill_dragging = false;
    std::int32_t drag_col = 0;
    std::int32_t drag_row = 0;
    std::int32_t drag_end_col = 0;
    std::int32_t drag_end_row = 0;

    // The fill waiting for the dispatch; None when there is none.
    FillRequest fill_request;
};

}  // namespace editor
