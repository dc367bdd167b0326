#pragma once
// The recovery copy's part in the program: opening this run's copy, keeping
// it current after each pass, the note of the fatal-error message, and what
// start-up does with the copies earlier runs in this working folder left
// behind when they did not end normally.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/recovery_format.h"
#include "editor/editor_state.h"
#include "platform/window/translation.h"

namespace app {

class RecoveryCopy;

// What the fatal-error message adds when a copy of unsaved work stays.
inline constexpr const char* restorable_note =
    QUILLOX_TRANSLATABLE("CrashRecovery", "編集中のシートは、次回の起動時に復元できます。");

// The message of an error that ends the program: what went wrong, and the
// note when a copy of unsaved work stays on disk (after all of it is written).
std::string fatal_error_text(const std::string& what, RecoveryCopy* recovery);

// This run's recovery copy for the current directory, in the desktop's state
// folder; nothing when there is no such folder, or (with the reason in
// problem) when it cannot be made or is not the user's own.
std::unique_ptr<RecoveryCopy> open_recovery_copy(std::string* problem = nullptr);

struct LeftBehind {
    std::string path;
    // The sheet as the copy holds it, its pixels only for the first copy of
    // the list (see read_pixels); nothing when the copy is damaged.
    std::optional<recovery::Recovered> sheet;
    std::string problem;
    bool out_of_memory = false;  // not damaged: there was no memory to read it, it stays
    bool unreadable = false;     // not damaged: the file could not be read now (problem says why), it stays
};

// The copies in state_folder that belong with working_folder and whose writer
// no longer runs, the most recently changed first. Each is checked whole, but
// only the first has its pixels read: the list costs one sheet at most.
// Temporaries of runs that are gone are removed on the way.
std::vector<LeftBehind> copies_left_behind(const std::string& state_folder, const std::string& working_folder);

// Reads the pixels of a copy of that list into its sheet; false, with the
// reason in its problem, when the copy no longer reads as it did. Throws
// std::bad_alloc when there is no memory for them, and a RuntimeError when
// the file cannot be read now.
bool read_pixels(LeftBehind& copy);

// The sheet and the edit history as the journal leaves them: the base, then
// every record put in, each step the history made of it made again (undo
// and redo included), so that the steps before a crash can be undone after
// the restore. The history goes back as far as the records allow and its
// budget keeps; a record it cannot account for starts it anew there. The
// sheet is the same as read_copy gives.
void rebuild_from_journal(const recovery::Journal& journal, platform::Bitmap& sheet, editor::EditHistory& history);

// The restore question's text for a copy.
std::string restore_question_text(const recovery::Header& header);

// The backups that saves in place of runs now gone left behind (cut short
// by a kill or a power cut): each is named with its file, and the user
// chooses to put the backup's content back into the file, to remove the
// backup, or to keep it as a file of its own; Esc asks again at the next
// start. A restored file that is the edit sheet's is read again.
void offer_backups(editor::EditorState& state);

// Offers each copy left behind, newest first, until one is restored: yes
// puts its pixels, its history and file name in the edit sheet, unsaved, and
// this run's copy takes its place; no removes it, unless its file cannot be
// read (a save cut short), when it stays for the next start. A damaged copy
// is never removed: what of it reads is offered, the damage said, and the
// copy kept under another name (path.damaged). Does nothing without a
// recovery copy in the state.
void offer_recovery(editor::EditorState& state);

// Hands the recovery copy what changed since it was last told: the areas of
// the one step done, redone or undone, or else the whole sheet; and whether
// the sheet is unsaved, under which name.
void keep_recovery_current(editor::EditorState& state);

}  // namespace app
