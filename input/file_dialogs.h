#pragma once
#include <string>
#include <string_view>

#include "editor/editor_state.h"

namespace platform {
class Form;
}

namespace input {

// The filter text of all three file dialogs: bitmap files first, then PNG,
// then every other image type the sheet loader reads, then all files.
std::string sheet_file_filter();

// What follows the last "/" of path; the whole path when it has none; empty
// for an empty path or one that ends with "/".
std::string file_name_part(std::string_view path);

// How a question names the edit file: 無題 (untitled) when it has no name,
// else the name as held or only its file name part.
enum class NameShown { WholeName, FileNamePart };
std::string shown_file_name(std::string_view edit_file_name, NameShown shown);

// The three dialog handlers: each leaves the dialog's result in
// dialog_file_name and posts its command, or, cancelled, leaves no name there
// and empties pending_command.
void choose_material_file(editor::EditorState& state, platform::Form& owner);
void choose_edit_file(editor::EditorState& state, platform::Form& owner);
void choose_save_file_name(editor::EditorState& state, platform::Form& owner);

// Ctrl+S: "SAV" to the edit file at once when it has a name that a save may
// replace without asking (the sheet came from that file, was saved to it, or
// no file of that name exists); the save dialog otherwise.
void save_or_choose_file_name(editor::EditorState& state, platform::Form& owner);

// The names in waiting_material_files taken as if each had been chosen in
// turn in the material dialog: a name it would refuse is refused with the same
// message and dropped; "ADD" is posted for the rest, or nothing when none is left.
// A folder stands for the image files directly in it, in name order; one
// named in folders_to_pack stays one name, the material packed from them.
// A folder that holds none, or cannot be read, is dropped with a message
// saying so.
void take_material_files(editor::EditorState& state, platform::Form& owner);

// A name taken as if it had been chosen in the edit file dialog: "RDL" with
// the name in dialog_file_name, or the dialog's message for a refused name
// and nothing pending. A folder is refused with a message.
void take_edit_file(editor::EditorState& state, platform::Form& owner, std::string name);

}  // namespace input
