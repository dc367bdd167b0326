/*
 * Turns the window size, the two zooms and the grid into lines of "name value" and back, and
 * carries them between the user's settings and the editor state. Both directions pass through the
 * same text: reading joins the stored values into lines and parses them, writing formats the lines
 * and cuts each at its first space. A new setting therefore needs its name in the name list, the
 * parser and the formatter alike. Reading only returns the settings; applying them is a separate
 * step, which takes the zooms and the grid and leaves the window size to the caller.
 */
#include "app/view_settings.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "app/user_settings.h"
#include "platform/window/form.h"

namespace app {

namespace {

// The names of the view settings among the user's settings.
constexpr const char* setting_names[] = {"window", "edit-zoom", "material-zoom", "grid"};
// A window line with either side above this is dropped whole, so the size and the maximised flag
// keep their earlier values.
constexpr int largest_side = 32767;

// The whole text has to be the number: "12x" parses as 12 but stops before the end and is refused,
// as is an empty text. The value may be changed even then.
bool read_int(std::string_view text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end;
}

// "2" or "1/4": one of the zoom steps.
bool read_zoom(std::string_view text, render::Zoom& zoom)
{
    // Parsed into a local, so that a text that fails halfway, such as "1/x", leaves the caller's
    // zoom untouched.
    render::Zoom read;
    const std::size_t slash = text.find('/');
    // Without a slash the count is npos and the whole text is taken; the parts then stay as a
    // fresh Zoom has them.
    if (!read_int(text.substr(0, slash), read.times))
        return false;
    if (slash != std::string_view::npos && !read_int(text.substr(slash + 1), read.parts))
        return false;
    for (const render::Zoom step : render::zoom_steps) {
        if (step == read) {
            zoom = read;
            return true;
        }
    }
    return false;
}

// The inverse of read_zoom: 2 with parts 1 gives "2", 1 with parts 4 gives "1/4".
std::string zoom_text(render::Zoom zoom)
{
    return zoom.parts == 1 ? std::to_string(zoom.times) : std::to_string(zoom.times) + "/" + std::to_string(zoom.parts);
}

}  // namespace

ViewSettings parse_view_settings(std::string_view text)
{
    ViewSettings settings;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline. Then npos + 1 would wrap to 0 and hand back the same
        // text, and the loop would not end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        // As trailing blanks are gone by now, a name with an empty value has no space either and
        // is skipped.
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, space);
        const std::string_view value = line.substr(space + 1);
        if (name == "window") {
            // "width height" and, when it was, "maximised".
            std::istringstream words{std::string(value)};
            int width = 0, height = 0;
            std::string state;
            if (words >> width >> height && width > 0 && height > 0 && width <= largest_side &&
                height <= largest_side) {
                settings.width = width;
                settings.height = height;
                // Only the exact third word counts; "800 600" alone gives a window that is not
                // maximised.
                settings.maximised = words >> state && state == "maximised";
            }
        } else if (name == "edit-zoom") {
            read_zoom(value, settings.edit_zoom);
        } else if (name == "material-zoom") {
            read_zoom(value, settings.material_zoom);
        } else if (name == "grid") {
            // Any value but "on" turns the grid off.
            settings.grid = value == "on";
        }
    }
    return settings;
}

std::string view_settings_text(const ViewSettings& settings)
{
    std::string text;
    // Without a size there is no window line at all, and the maximised flag is left out with it.
    if (settings.width > 0 && settings.height > 0)
        text += "window " + std::to_string(settings.width) + " " + std::to_string(settings.height) +
                (settings.maximised ? " maximised\n" : "\n");
    text += "edit-zoom " + zoom_text(settings.edit_zoom) + "\n";
    text += "material-zoom " + zoom_text(settings.material_zoom) + "\n";
    text += std::string("grid ") + (settings.grid ? "on" : "off") + "\n";
    return text;
}

ViewSettings read_view_settings(const UserSettings& user_settings)
{
    // Each setting is one value of the user's settings, in the form its line
    // has in view_settings_text.
    std::string text;
    // A name without a stored value adds no line, so the parser leaves its default.
    for (const char* name : setting_names)
        if (const std::optional<std::string> value = user_settings.value(name))
            text += std::string(name) + " " + *value + "\n";
    return parse_view_settings(text);
}

void write_view_settings(const editor::EditorState& state)
{
    if (state.user_settings == nullptr || !state.main_form)
        return;
    const platform::WindowPlacement placement = state.main_form->window_placement();
    ViewSettings settings;
    settings.width = placement.width;
    settings.height = placement.height;
    settings.maximised = placement.maximised;
    settings.edit_zoom = state.views.edit.zoom;
    settings.material_zoom = state.views.material.zoom;
    settings.grid = state.views.grid;
    std::vector<std::pair<std::string, std::string>> values;
    const std::string lines = view_settings_text(settings);
    std::string_view text = lines;
    // "window 800 600 maximised" becomes the name "window" and the value "800 600 maximised". The
    // views point into lines, which has to outlive the loop.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t space = line.find(' ');
        if (space != std::string_view::npos)
            values.emplace_back(line.substr(0, space), line.substr(space + 1));
    }
    // A failure to keep them costs only the next start's window size and
    // zooms: it is not said.
    state.user_settings->set(values);
}

void apply_view_settings(editor::EditorState& state, const ViewSettings& settings)
{
    // The chip size must be set in the state before this. Each zoom is checked on its own, and a
    // refused one leaves its view's zoom as it is.
    if (render::zoom_allowed(settings.edit_zoom, state.chip_size))
        state.views.edit.zoom = settings.edit_zoom;
    if (render::zoom_allowed(settings.material_zoom, state.chip_size))
        state.views.material.zoom = settings.material_zoom;
    state.views.grid = settings.grid;
}

}  // namespace app
