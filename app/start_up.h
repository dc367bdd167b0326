#pragma once
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_state.h"

namespace platform {
class Bitmap;
class Form;
}  // namespace platform

namespace app {

// Connects the state to the window, reads the settings file and loads both
// sheets. material_files wait for the loop's first pass, which adds them to the
// material list. A chip size other than 0 (the command line's) takes the place
// of the settings file's. The caller then runs editor::run_main_loop.
void start_up(editor::EditorState& state, platform::Form& main_form, std::vector<std::string> material_files = {},
              int chip_pixels = 0);

// Each loads its sheet into an empty bitmap object, or a blank sheet when no
// file is named or the file cannot be loaded; only that load is guarded.
void load_material_sheet(editor::EditorState& state);
void load_edit_sheet(editor::EditorState& state);
// The same for a file read elsewhere (in a thread), into the empty sheet:
// its image taken over when loaded, else (null) a blank sheet. The names are
// edit_file_name and the material list's.
void put_read_material_sheet(editor::EditorState& state, platform::Bitmap* loaded);
void put_read_edit_sheet(editor::EditorState& state, platform::Bitmap* loaded);
// The material file the list shows now, or none for a blank sheet.
std::optional<std::string> shown_material_file(const editor::EditorState& state);

}  // namespace app
