#pragma once
#include "editor/editor_state.h"

namespace app {

// QLX.INI in the current directory: the material list and the edit file.
inline constexpr const char* settings_file_name = "QLX.INI";

// A file that exists but cannot be read is reported (once) and left alone:
// the list starts empty and write_settings does not replace the file.
void read_settings(editor::EditorState& state);
// Returns false (after telling the user) when the file could not be written,
// or was not, since it could not be read at start-up or is a symbolic link;
// the old file is then unchanged.
bool write_settings(editor::EditorState& state);

}  // namespace app
