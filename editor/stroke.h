#pragma once
// The strokes under way over the edit view, and what the pointer step keeps
// of them from one pass to the next: the left button's paste and the right
// button's pick-up of a stamp.
#include <cstdint>

#include "platform/image/bitmap.h"

namespace editor {

// Where a paste that composited landed, with the stamp it put down there.
struct CompositedPaste {
    bool valid = false;
    float x = 0, y = 0;                // sheet pixels
    float source_x = 0, source_y = 0;  // material pixels, for a plain stamp
    std::uint64_t stamp_serial = 0;
    std::uint64_t material_generation = 0;
    bool operator==(const CompositedPaste&) const = default;
};

struct StrokeState {
    // The left button, from the place where it went down until it is
    // released, and the last place reported meanwhile (relative to the edit
    // view, as pointer_x and pointer_y), where the next move's chips start.
    bool held = false;
    float x = 0;
    float y = 0;
    // Shift was down at the sample: the stamp is composited over the sheet.
    bool composite = false;
    // The last paste of the open stroke that composited: the same stamp over
    // the same place is not composited twice.
    CompositedPaste last_composited;

    // The right button dragged over the edit view picks up a stamp: whether
    // it is under way, and its corners in edit view chips.
    bool picking = false;
    float pick_start_col = 0;
    float pick_start_row = 0;
    float pick_end_col = 0;
    float pick_end_row = 0;

    // The visible part of a stamp with pixels of its own as it would land,
    // shown under the hover frame.
    platform::Bitmap stamp_preview;
};

}  // namespace editor
