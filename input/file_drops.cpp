#include "input/file_drops.h"

#include "input/file_dialogs.h"
#include "platform/window/file_drops.h"
#include "platform/window/form.h"
#include "render/view_geometry.h"

namespace input {

namespace {

bool on_edit_view(const editor::EditorState& state, platform::PointerPosition at)
{
    return state.views.edit.contains(static_cast<float>(at.x), static_cast<float>(at.y));
}

}  // namespace

void take_file_drop(editor::EditorState& state, platform::Form& owner, const platform::FileDrop& drop)
{
    if (drop.files.empty()) {
        state.pending_command.clear();
    } else if (on_edit_view(state, drop.position)) {
        take_edit_file(state, owner, drop.files.front());
    } else {
        // They wait with any names not taken yet, so a drop whose command the
        // loop entry drops still reaches the list in a later pass.
        state.waiting_material_files.insert(state.waiting_material_files.end(), drop.files.begin(), drop.files.end());
        // With Shift, each folder is one material packed from its images.
        if (drop.shift)
            state.folders_to_pack.insert(state.folders_to_pack.end(), drop.files.begin(), drop.files.end());
        take_material_files(state, owner);
    }
}

}  // namespace input
