#pragma once
// How the user left the window and its views: its size and whether it was
// maximised, each view's zoom and the chip grid. Kept with the user's other
// settings (app::UserSettings, $XDG_CONFIG_HOME/quillox/settings), not in the
// settings file of the working folder, and read back at the next start.
#include <string>
#include <string_view>

#include "editor/editor_state.h"
#include "render/view_geometry.h"

namespace app {

class UserSettings;

struct ViewSettings {
    int width = 0;  // client pixels; 0 when none was kept
    int height = 0;
    bool maximised = false;
    render::Zoom edit_zoom;
    render::Zoom material_zoom;
    bool grid = false;
    bool operator==(const ViewSettings&) const = default;
};

// One setting a line, "name value"; lines it does not know, and values out
// of bounds (a zoom that is not one of the steps, a size past 32767), leave
// that setting as it was by default.
ViewSettings parse_view_settings(std::string_view text);
std::string view_settings_text(const ViewSettings& settings);

// The settings kept, or the defaults when there are none or they cannot be read.
ViewSettings read_view_settings(const UserSettings& user_settings);
// The window's and the views' settings now. A failure to keep them costs
// only the next start's window size: it is not reported.
void write_view_settings(const editor::EditorState& state);

// The zooms and the grid of the settings, where the chip size allows them.
void apply_view_settings(editor::EditorState& state, const ViewSettings& settings);

}  // namespace app
