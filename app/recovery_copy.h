#pragma once
// The recovery copy of the edit sheet: while the sheet holds unsaved changes,
// a file in the desktop's state folder follows it, current to the last
// completed change. A writer thread of its own keeps the file, so the main
// loop only hands over the pixels a change touched.
//
// The writer keeps no pixels of its own. When the sheet becomes unsaved it
// writes the whole sheet as a new base (beside the old file, flushed, renamed
// over it), read from a band snapshot that each change hands over with it
// and that the writer lets go at once when it needs none; each later change
// is one checksummed record appended to the journal, made of the pieces the
// change handed over and what the edit history did with it, so that the
// history can be rebuilt too. Once the journal outgrows both the base and
// the history's steps, a new base replaces it. A kill at any instant leaves
// the previous or the new state on disk.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/recovery_format.h"
#include "platform/files/durable_file.h"
#include "platform/files/run_identity.h"
#include "platform/image/bitmap.h"
#include "platform/image/pixel_rect.h"

namespace app {

// What the edit history made of a change, for the journal: the op, the
// step's kind, and for the first change a copy keeps (its base holds the
// sheet after it) the pixels that step replaced, so that it can be undone
// after a restore. history_bytes: what the history holds now, which the
// journal may grow to before a new base starts it anew.
struct HistoryNote {
    recovery::StepOp op = recovery::StepOp::None;
    int step_kind = 0;
    std::vector<platform::Patch> before;
    std::size_t history_bytes = 0;
};

class RecoveryCopy {
public:
    // The copy this run keeps in state_folder for the working folder.
    RecoveryCopy(std::string state_folder, std::string working_folder, platform::RunIdentity run);
    // Writes what is still queued and stops; the copy stays (a normal end
    // calls discard first).
    ~RecoveryCopy();
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // After a change, on the main thread: the sheet as it is now, its file
    // name and whether it holds unsaved changes. sheet_replaced hands over
    // every pixel (a load, a new size); pieces_changed only the rectangles
    // given (clipped to the sheet); state_changed none. Each shares the
    // sheet's pixels with the writer while they are unsaved, in case it
    // writes a new base.
    void sheet_replaced(const platform::Bitmap& sheet, const std::string& edit_file_name, bool unsaved);
    // The sheet became white all over (at its size).
    void sheet_cleared(const platform::Bitmap& sheet, const std::string& edit_file_name, bool unsaved,
                       HistoryNote history = {});
    void pieces_changed(const platform::Bitmap& sheet, const std::vector<platform::PixelRect>& rects,
                        const std::string& edit_file_name, bool unsaved, HistoryNote history = {});
    // sheet, when given, is as the last completed change left it (no stroke
    // half painted), for a new base; without it a base waits for the next
    // change.
    void state_changed(const std::string& edit_file_name, bool unsaved, const platform::Bitmap* sheet = nullptr);

    // A copy of an earlier run that this one took over: it is removed once
    // this run's own copy is on disk, or at a normal end.
    void supersede(std::string old_copy);

    // Waits until everything handed over is on disk.
    void flush();
    // Whether a copy of unsaved work is on disk now (after flush).
    bool holds_unsaved_work();
    // A normal end: the copy is removed and the writer stops.
    void discard();

    // The copy stopped following the sheet: the disk refused a write (full,
    // read-only, the folder gone) or memory ran out. Returns the reason once,
    // the first time it is asked after that; empty otherwise. What was
    // written stays; after a refused write the next change tries again.
    std::string take_stop_report();
    // Whether take_stop_report has a reason to give; asked without the lock.
    bool stop_report_waiting() const { return report_waiting_.load(std::memory_order_acquire); }
    // The main thread could not get the memory to hand a change over: the
    // writer stops after what it has, and take_stop_report tells.
    void stop_for_lack_of_memory();

    // What the main thread last handed over of the sheet: its history
    // position (none at first), whether it was unsaved, and its file name.
    struct Told {
        std::uint64_t position = UINT64_MAX;
        bool unsaved = false;
        std::string edit_file_name;
        bool operator==(const Told&) const = default;
    };
    const Told& told() const { return told_; }
    void note_told(Told now) { told_ = std::move(now); }

    const std::string& path() const { return path_; }
    const std::string& state_folder() const { return state_folder_; }
    const std::string& working_folder() const { return working_folder_; }

private:
    struct Message {
        bool replaces_sheet = false;
        recovery::Change change;
        bool unsaved = false;
        std::vector<platform::Patch> before;  // HistoryNote::before
        std::size_t history_bytes = 0;
        // The sheet after this change, for a new base; only the newest
        // message in the queue keeps one.
        platform::BandSnapshot sheet;
    };

    void post(const platform::Bitmap* sheet, Message message);
    void run();
    // The first reason the copy stopped is kept for take_stop_report (the
    // lock held).
    void note_stop(std::string reason);
    void handle(std::deque<Message>& batch);
    void handle_part(std::deque<Message>& batch);
    void write_base(platform::BandSnapshot sheet);

    std::string state_folder_;
    std::string working_folder_;
    std::string path_;
    recovery::Header header_;  // the writer thread's
    Told told_;                // the main thread's

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Message> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    bool discarding_ = false;
    std::vector<std::string> superseded_;
    std::string stop_reason_;  // the first reason the copy stopped, until reported
    bool stop_reported_ = false;
    std::atomic<bool> report_waiting_{false};  // a reason set and not yet taken

    // The writer thread's own.
    bool unsaved_ = false;
    bool on_disk_ = false;
    platform::DurableFile file_;
    std::uint32_t next_sequence_ = 1;
    std::size_t journal_bytes_ = 0;
    std::size_t history_bytes_ = 0;

    std::thread writer_;
};

// The copies in state_folder that belong with working_folder, by file name:
// this run's own name for a copy, and whether a name is one of them. A name
// is key-boot-pid-ticks.qlxr: the working folder's key, then the first eight
// characters of the writer's boot id, its process id and start time.
std::string recovery_file_name(const std::string& working_folder, const platform::RunIdentity& run);
bool is_recovery_file_of(const std::string& file_name, const std::string& working_folder);
// The writer a copy's name tells (its boot_id only the eight characters the
// name keeps), or nothing when the name is not of that form.
std::optional<platform::RunIdentity> writer_in_name(const std::string& file_name);

}  // namespace app
