#include "editor/material_list.h"

#include <cstddef>
#include <string>

#include "app/start_up.h"
#include "platform/conversions.h"

namespace editor {

namespace {

std::size_t slot(float index) { return static_cast<std::size_t>(platform::to_index(index)); }

void show_material(EditorState& state)
{
    state.material_bitmap.release();
    app::load_material_sheet(state);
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
    show_material(state);
    return true;
}

bool add_materials(EditorState& state)
{
    if (state.waiting_material_files.empty())
        return false;
    for (const std::string& name : state.waiting_material_files)
        if (!append_material(state, name))
            break;
    state.waiting_material_files.clear();
    show_material(state);
    return true;
}

bool next_material(EditorState& state)
{
    if (!(state.material_index < state.material_count - 1))
        return false;
    state.material_index += 1;
    show_material(state);
    return true;
}

bool previous_material(EditorState& state)
{
    if (state.material_index == 0)
        return false;
    state.material_index -= 1;
    show_material(state);
    return true;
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
    show_material(state);
    return true;
}

}  // namespace editor
