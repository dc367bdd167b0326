#pragma once
// What a file dialog is opened with, made from the program's arguments: the
// toolkit's name filters, the folder it opens in, the name in its name box.
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace platform {

// The file types as the toolkit's name filters: the label followed by a
// pattern group that lists every letter case ("*.*" lists every name). Meant
// for a dialog that hides the trailing group. A malformed filter text is a
// runtime error.
QStringList qt_name_filters(std::string_view filter);

// Where a file dialog opens for a proposed name, and what its name box shows
// (empty for a wildcard name, which the dialog would take as a filter).
QString dialog_folder(std::string_view proposed_name);
QString dialog_name_box(std::string_view proposed_name);

// The question the toolkit's save dialog asks before it replaces a file, in
// the toolkit's words (and its translation), naming the path's file name.
std::string replace_question(std::string_view path);

}  // namespace platform
