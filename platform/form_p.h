#pragma once
// Pieces of the window layer that tests check on their own.
#include <QFont>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The fixed-pitch face of the ruler numbers (character height 13 pixels) and
// the proportional face of the controls, at the given point size.
QFont fixed_font();
QFont proportional_font(int points);

// One file type of a filter text "description(patterns);...": its label as
// written (up to and including the ")"), its patterns with blanks removed.
struct FileType {
    std::string label;
    std::vector<std::string> patterns;
};

// Throws RuntimeError for a malformed filter text.
std::vector<FileType> parse_file_filter(std::string_view filter);

// The file types as the toolkit's name filters: the label followed by a
// pattern group that lists every letter case ("*.*" lists every name). Meant
// for a dialog that hides the trailing group.
QStringList qt_name_filters(std::string_view filter);

// Where a file dialog opens for a proposed name, and what its name box shows
// (empty for a wildcard name, which the dialog would take as a filter).
QString dialog_folder(std::string_view proposed_name);
QString dialog_name_box(std::string_view proposed_name);

}  // namespace platform
