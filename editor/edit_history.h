#pragma once
// The edit sheet's history: the steps that can be undone and redone.
//
// A step holds only the other version of what it changed: the pixels of its
// rectangles, or the whole sheet it replaced with that sheet's file name.
// Undoing a step exchanges that version with the sheet's, which leaves the
// step holding what redoing it puts back, so undo and redo are the same
// exchange and a step never holds two versions at once. Pixels are kept as
// the sheet's raw 32-bit values, whatever their top byte.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/files/file_identity.h"
#include "platform/image/bitmap.h"
#include "platform/image/pixel_rect.h"

namespace editor {

// Past this many bytes the oldest steps are dropped; a step larger than all
// of it is not kept at all, except one that replaced the whole sheet (it moved
// the old image, which costs nothing new): the latest step always stays.
inline constexpr std::size_t history_budget_bytes = std::size_t{256} << 20;

enum class StepKind {
    Stroke,    // everything pasted from one press of the left button to its release
    Clear,     // "NEW"
    CopyAll,   // "COP"
    Load,      // "RDL": another sheet, perhaps of another size, and its file name
    NewSheet,  // "NWS": a white sheet of a chosen size, with no file name
    Resize,    // "RSZ": the same pixels on a canvas of another size
};

// A rectangle of sheet pixels; in a step, with the other version of them.
using platform::Patch;
using platform::PixelRect;

struct EditStep {
    StepKind kind = StepKind::Stroke;
    // Unique among all steps of the run, in the order they were made.
    std::uint64_t id = 0;
    // The rectangles it changed; they do not overlap. Empty when it replaced
    // the whole sheet.
    std::vector<Patch> patches;
    // The replaced sheet (or, once undone, the one it was replaced by) and
    // its file name, for the steps that replace the whole sheet.
    std::unique_ptr<platform::Bitmap> sheet;
    std::string file_name;
    std::uint64_t sheet_id = 0;  // which sheet that is (see EditHistory::sheet)

    bool replaces_sheet() const { return sheet != nullptr; }
    std::size_t bytes() const;
};

// What the history's last change did to the sheet, for whoever follows the
// sheet from outside (the recovery copy): the positions before and after it,
// the kind of step, whether it was undone, and where the pixels changed.
// Every change of position sets it; one who last saw the sheet at another
// position than `from` has missed a change and must take the whole sheet.
struct LastChange {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    StepKind kind = StepKind::Stroke;
    bool undone = false;
    bool redone = false;
    // Every pixel may have changed, and the size too: a step that replaced
    // the whole sheet, or a change the history could not keep.
    bool whole_sheet = false;
    std::vector<PixelRect> areas;  // otherwise the rectangles that changed
};

class EditHistory {
public:
    explicit EditHistory(std::size_t budget_bytes = history_budget_bytes) : budget_(budget_bytes) {}
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // The one way the sheet's pixels change in place, so that no change goes
    // unrecorded: write(sheet) changes at most the area given (clipped to the
    // sheet), and what the area held is kept first. Should memory not suffice
    // for that, std::bad_alloc leaves sheet and history as they were.
    //
    // paint is one paste of a stroke: the first time the stroke reaches a
    // chip, the chip's pixels are kept; end_stroke makes the stroke one step
    // of the chips that changed, and a stroke that changed nothing is no step.
    template <typename Write>
    void paint(platform::Bitmap& sheet, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
               Write&& write)
    {
        keep_for_stroke(sheet, x, y, width, height);
        write(sheet);
    }
    void end_stroke(const platform::Bitmap& sheet);
    bool stroke_open() const { return stroke_open_; }

    // change is a command that writes the area as one step of its own.
    template <typename Write>
    void change(StepKind kind, platform::Bitmap& sheet, std::int64_t x, std::int64_t y, std::int64_t width,
                std::int64_t height, Write&& write)
    {
        keep_area(kind, sheet, x, y, width, height);
        write(sheet);
    }
    // Before a command replaces the whole sheet: moves its image and its file
    // name into a step and leaves the sheet empty. The step is kept however
    // large (older steps make room). False, with the sheet untouched, only
    // when there is no memory even for the step's record: the history then
    // forgets every step, which would not fit the sheet that comes next.
    bool take_sheet(StepKind kind, platform::Bitmap& sheet, const std::string& file_name);
    // Right after take_sheet, when the command could not go on (no memory
    // for the new sheet): puts the image and name back and forgets the step.
    void give_back(platform::Bitmap& sheet, std::string& file_name);

    // Each ends an open stroke first. Returns the step undone or redone, or
    // nullptr when there is none.
    const EditStep* undo(platform::Bitmap& sheet, std::string& file_name);
    const EditStep* redo(platform::Bitmap& sheet, std::string& file_name);

    bool can_undo() const { return applied_ > 0; }
    bool can_redo() const { return applied_ < steps_.size(); }

    // Identifies the sheet's current state among the states the history can
    // return to: the id of the last step applied, or of the last step dropped
    // before the oldest kept one (0 when none was).
    std::uint64_t position() const;

    // The last change of position (see LastChange).
    const LastChange& last_change() const { return last_change_; }

    // Oldest first; the first undo_count() of them are applied.
    const std::deque<EditStep>& steps() const { return steps_; }
    std::size_t undo_count() const { return applied_; }
    // Bytes held by the steps and an open stroke.
    std::size_t bytes() const { return bytes_ + stroke_bytes_; }
    std::size_t budget() const { return budget_; }

    void clear();

    // Which files the sheet is known to match, and at which step: the sheet
    // is unsaved under a name unless the history stands at the step it was
    // loaded from that file or last saved to it (and no stroke is being
    // painted). Each name keeps one step, the one its file holds now.
    bool unsaved(const std::string& file_name) const;
    // The file holds the sheet as it stands now (loaded, or saved at once).
    void mark_matches(const std::string& file_name) { matches_[file_name] = position(); }
    // A save has ended well: the file holds the given sheet as it stood at
    // the given step, whatever happened since. The steps that bring that
    // sheet back at that step bring it back under the file's name; true when
    // the sheet in place is that sheet, which then takes the name too.
    bool mark_saved(const std::string& file_name, std::uint64_t step, std::uint64_t sheet_id);
    // The file is not known to hold any step of the sheet (one restored
    // after a crash).
    void forget_match(const std::string& file_name) { matches_.erase(file_name); }
    // Whether the file was known to hold the sheet as it stood at that step.
    bool matched_at(const std::string& file_name, std::uint64_t step) const
    {
        const auto match = matches_.find(file_name);
        return match != matches_.end() && match->second == step;
    }
    // A file whose last load failed and that has not been saved to since: a
    // sheet under its name (also one that undo brings back) did not come
    // from it, so it is not replaced without asking. A successful load or
    // save ends that (mark_read).
    void mark_unread(const std::string& file_name);
    void mark_read(const std::string& file_name);
    bool unread(const std::string& file_name) const;
    // What stood at the file's name when it was last loaded or saved to, so
    // that another file put there since (replaced, changed, a link in its
    // place) is not written over unasked; null for a name never noted.
    void note_on_disk(const std::string& file_name, const platform::FileIdentity& found);
    const platform::FileIdentity* on_disk(const std::string& file_name) const;

    // Which sheet the history is at: a load or a new sheet makes another one
    // (a clear, a copy or a new size change the same sheet), and undo and
    // redo of those steps bring back the one they replaced. Something that
    // ends later (a save) tells by it whether its sheet is the one in place.
    std::uint64_t sheet() const { return sheet_; }

private:
    void keep_for_stroke(const platform::Bitmap& sheet, std::int64_t x, std::int64_t y, std::int64_t width,
                         std::int64_t height);
    void keep_area(StepKind kind, const platform::Bitmap& sheet, std::int64_t x, std::int64_t y, std::int64_t width,
                   std::int64_t height);
    void add(EditStep&& step);
    void drop_redo();
    // Drops steps until the bytes fit: the oldest first, then what redo would
    // bring back; with redo_first (a stroke, which drops redo when it ends)
    // the other way round.
    void trim(bool redo_first);
    void exchange(EditStep& step, platform::Bitmap& sheet, std::string& file_name);
    // A change the history keeps no step of: the sheet changed beyond what
    // it can give back, so the position moves to a new base.
    void lose_change(StepKind kind);
    // The sheet is about to change unrecorded: no step fits it after that.
    void forget_for(StepKind kind);
    // After a step of that kind the sheet is another one.
    void new_sheet_for(StepKind kind);
    void note_change(std::uint64_t from, const EditStep& step, bool undone, bool redone = false);

    std::size_t budget_;
    std::deque<EditStep> steps_;
    std::size_t applied_ = 0;
    std::size_t bytes_ = 0;
    std::uint64_t last_id_ = 0;
    std::uint64_t base_id_ = 0;
    // The step made, undone or redone last, which trimming never drops (0: none).
    std::uint64_t latest_id_ = 0;
    LastChange last_change_;

    std::unordered_map<std::string, std::uint64_t> matches_;  // file name -> the step it holds
    std::vector<std::string> unread_files_;
    std::map<std::string, platform::FileIdentity> on_disk_;
    std::uint64_t sheet_ = 0;
    std::uint64_t last_sheet_ = 0;

    // The stroke being painted: its chips' pixels as they were, and which
    // chips (row << 32 | column) it has reached.
    bool stroke_open_ = false;
    bool stroke_lost_ = false;  // grew past the budget: it cannot be undone
    std::vector<Patch> stroke_;
    std::unordered_set<std::uint64_t> stroke_chips_;
    std::size_t stroke_bytes_ = 0;
};

}  // namespace editor
