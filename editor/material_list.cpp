#include "editor/material_list.h"

#include <cstddef>
#include <optional>
#include <string>

#include "app/start_up.h"
#include "platform/conversions.h"
#include "platform/files/folders.h"

namespace editor {

namespace {

std::size_t slot(float index) { return static_cast<std::size_t>(platform::to_index(index)); }

// The material the list shows now. A large file is read as sheet work while
// the old sheet stays shown; true when the new one is in place already.
bool show_material(EditorState& state)
{
    const std::optional<std::string> file = app::shown_material_file(state);
    if (!file || platform::is_folder(*file) || SheetWork::pixels_to_read(*file) <= SheetWork::in_place_pixels) {
        state.material_bitmap.release();
        app::load_material_sheet(state);
        return true;
    }
    state.sheet_work.start(
        {.file_name = *file, .material = true},
        [path = *file](platform::Bitmap& sheet, platform::SheetJob::Progress& progress) {
            if (!progress.stop.load(std::memory_order_relaxed))
                sheet.load(path);
        },
        SheetWork::pixels_to_read(*file), 0);
    return false;
}

// The list has no fixed capacity: past its first slots it grows, as far as
// its count can count.
bool append_material(EditorState& state, const std::string& name)
{
    if (state.material_count >= max_material_count)
        return false;
    const std::size_t at = slot(state.material_count);
    if (at >= state.material_files.size())
        state.material_files.resize(at + 1);
    state.material_files[at] = name;
    state.material_count += 1;
    state.material_index = state.material_count - 1;
    return true;
}

}  // namespace

bool add_material(EditorState& state)
{
    if (!append_material(state, state.dialog_file_name.value_or(std::string())))
        return false;
    return show_material(state);
}

bool add_materials(EditorState& state)
{
    if (state.waiting_material_files.empty())
        return false;
    for (const std::string& name : state.waiting_material_files)
        if (!append_material(state, name))
            break;
    state.waiting_material_files.clear();
    return show_material(state);
}

bool next_material(EditorState& state)
{
    if (!(state.material_index < state.material_count - 1))
        return false;
    state.material_index += 1;
    return show_material(state);
}

bool previous_material(EditorState& state)
{
    if (state.material_index == 0)
        return false;
    state.material_index -= 1;
    return show_material(state);
}

bool discard_material(EditorState& state)
{
    if (state.material_count == 0)
        return false;
    // Close the gap; the last entry is left as it was, outside the list.
    for (state.loop_index = state.material_index; state.loop_index <= state.material_count - 2; ++state.loop_index)
        state.material_files[slot(state.loop_index)] = state.material_files[slot(state.loop_index + 1)];
    state.material_count -= 1;
    if (state.material_index != 0)
        state.material_index -= 1;
    return show_material(state);
}

}  // namespace editor
