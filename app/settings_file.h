#pragma once
#include "editor/editor_state.h"

namespace app {

// QLX.INI in the current directory: the material list and the edit file.
inline constexpr const char* settings_file_name = "QLX.INI";

void read_settings(editor::EditorState& state);
// Returns false (after telling the user) when the file could not be written;
// the old file is then unchanged.
bool write_settings(editor::EditorState& state);

}  // namespace app
