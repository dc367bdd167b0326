#pragma once
// Whole-sheet work under way: a sheet cleared, made new, resized, copied
// onto or filled, or a file read for a sheet, prepared in a thread of its own
// while the window goes on answering. The sheet in place stays as it is
// meanwhile: the commands that would change it are refused (refuses), and
// painting waits (not for a material being read, which the old one's
// place keeps meanwhile). Once the work is done the dispatch puts its sheet in place
// in one step and records it in the history (land_sheet_work).
//
// Work on at most in_place_pixels is done at once in the dispatch, as
// before: it ends within a few milliseconds, and its command keeps acting in
// the pass that posted it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/edit_history.h"
#include "platform/image/sheet_job.h"

namespace editor {

struct FillPlan;

class SheetWork {
public:
    static constexpr std::int64_t in_place_pixels = std::int64_t{1} << 20;

    // What the sheet made stands for, and what putting it in place needs.
    struct Purpose {
        StepKind kind = StepKind::Clear;
        int chip = 0;                // a new sheet's chips, in pixels
        std::string file_name = {};  // a load's file
        int width = 0;               // the size of the sheet made, for a message
        int height = 0;
        bool material = false;  // the material sheet read, not the edit sheet
        // A fill: the chips it reaches, found by the work. The sheet made
        // holds the filled sheet when the area is large; a small one is
        // painted chip by chip when the work is done.
        std::shared_ptr<FillPlan> fill = nullptr;
    };
    // A job finished and taken out: its sheet, how it ended, and what for.
    struct Finished {
        Purpose purpose;
        platform::SheetJob::Outcome outcome = platform::SheetJob::Outcome::Made;
        std::string reason;
        std::unique_ptr<platform::Bitmap> sheet = std::make_unique<platform::Bitmap>();
    };

    SheetWork() = default;
    SheetWork(const SheetWork&) = delete;
    SheetWork& operator=(const SheetWork&) = delete;

    // Runs make for purpose: here and now when the work is small (pixels at
    // most in_place_pixels), else in its thread. Only one runs at a time.
    void start(Purpose purpose, platform::SheetJob::Make make, std::int64_t pixels, int rows);

    bool busy() const { return job_ != nullptr || finished_ready_; }
    // Whether the work will replace the edit sheet (not the material).
    bool replaces_edit_sheet() const { return busy() && !purpose_.material; }
    bool done() const { return finished_ready_ || (job_ && job_->done()); }
    // The work that is done, taken out; call only when done().
    Finished take();
    // Waits until done, or at most the time given; true when done or idle.
    bool wait_for(std::chrono::milliseconds time);
    // Stops the work and forgets it (the program ends).
    void abandon();

    // How long the work has run and how far it is (-1: not known).
    std::chrono::steady_clock::duration running_for() const;
    int percent() const;
    const Purpose& purpose() const { return purpose_; }

    // About how many pixels reading the file makes: what its first bytes
    // claim, else its size in bytes; 0 for no file.
    static std::int64_t pixels_to_read(const std::string& path);

    // Whether a command code is refused while work runs: one that would
    // start whole-sheet work of its own, change the sheet the work was made
    // from, or ask how to (a size dialog).
    bool refuses(std::string_view code) const;

    // Tests: the jobs started from now on wait to begin until let go.
    void hold_jobs(bool hold);

private:
    Purpose purpose_;
    std::unique_ptr<platform::SheetJob> job_;
    bool hold_ = false;
    // Work done in place, waiting for the dispatch to put it in place.
    bool finished_ready_ = false;
    Finished finished_;
};

}  // namespace editor
