#pragma once
// A started program for the tests of what changes the edit sheet: a chip-sheet
// material m.bmp, so that every pasted chip tells where it came from, and a
// solid edit sheet e.bmp (colour 0x203040), both named in the working
// folder's QLX.INI.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/main_loop.h"
#include "support/program.h"

namespace app {
class RecoveryCopy;
}

namespace test {

struct SheetFiles {
    int material_width = 1024;
    int material_height = 1024;
    int edit_width = 640;
    int edit_height = 640;
    bool edit_file_named = true;            // else QLX.INI names no edit file: a blank sheet
    app::RecoveryCopy* recovery = nullptr;  // the program's recovery copy, from its start on
};

struct SheetRig {
    Program p;
    editor::EditorState& state = p.state;

    explicit SheetRig(const SheetFiles& files = {});
    SheetRig(const SheetRig&) = delete;
    SheetRig& operator=(const SheetRig&) = delete;

    // Runs a code as the dispatch of a pass would, with the loop entry after
    // it when asked; with a file, as if a dialog had given that name.
    editor::Flow run(const char* code);
    editor::Flow run(const char* code, const std::string& file);

    // The material view scrolled to sheet chip (col, row).
    void show_material_from(int col, int row);
    // Chips (left, top) to (right, bottom) of the material view selected, as a drag leaves them.
    void select(float left, float top, float right, float bottom);

    // One pass with the pointer over edit view chip (col, row), the left button as given.
    void pass_at(int col, int row, bool left_down);
    // A stroke along the chips, one pass each, then the release over the last.
    void stroke(const std::vector<std::pair<int, int>>& chips);

    std::uint32_t edit(int x, int y) const { return state.edit_bitmap.pixel(x, y); }  // the edit sheet's pixel
};

}  // namespace test
