#pragma once
// File names are bytes. The dialogs show them as the toolkit decodes them,
// which for bytes that are not valid text cannot be undone: this finds the
// bytes again for the name a dialog returns.
#include <QString>

#include <string>
#include <string_view>

namespace platform {

// The bytes of the file chosen in a dialog (a full path as the toolkit
// gives it). The proposed name accepted unchanged comes back as the bytes it
// was given (resolved against the current directory); a name in the current
// directory keeps that directory's bytes; a file picked in a folder is that
// folder's one entry whose shown name it is. Anything else is encoded as the
// toolkit encodes file names.
std::string chosen_file_bytes(const QString& chosen, std::string_view proposed_name);

}  // namespace platform
