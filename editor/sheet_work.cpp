/*
 * Runs one piece of whole-sheet work and keeps its result until it is fetched. start either makes
 * the sheet at once into finished_ or hands it to a threaded job_; done, busy and take treat both
 * alike. The owner polls done, then calls take, which leaves the object idle again.
 */
#include "editor/sheet_work.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "editor/commands.h"

namespace editor {

void SheetWork::start(Purpose purpose, platform::SheetJob::Make make, std::int64_t pixels, int rows)
{
    purpose_ = std::move(purpose);
    if (pixels <= in_place_pixels) {
        platform::SheetJob::Progress progress;
        finished_.sheet->release();
        finished_.outcome = platform::SheetJob::make_here(make, *finished_.sheet, progress, finished_.reason);
        finished_ready_ = true;
        return;
    }
    job_ = std::make_unique<platform::SheetJob>(std::move(make), rows, hold_);
}

SheetWork::Finished SheetWork::take()
{
    // The purpose is copied, so purpose() still answers after the work is taken. The swap leaves
    // finished_ with the fresh bitmap of taken, so its pointer is never null for the next start.
    Finished taken;
    taken.purpose = purpose_;
    if (finished_ready_) {
        taken.outcome = finished_.outcome;
        taken.reason = std::move(finished_.reason);
        taken.sheet->swap_image(*finished_.sheet);
        finished_ready_ = false;
        finished_.reason.clear();
        return taken;
    }
    taken.outcome = job_->outcome();
    taken.reason = job_->reason();
    taken.sheet->swap_image(job_->sheet());
    // Comes last, since the outcome, reason and sheet are read from the job; from here busy() is
    // false.
    job_.reset();
    return taken;
}

// Work made in place has no job, so this returns true at once.
bool SheetWork::wait_for(std::chrono::milliseconds time) { return !job_ || job_->wait_for(time); }

void SheetWork::abandon()
{
    job_.reset();
    finished_ready_ = false;
    finished_.sheet->release();
}

std::chrono::steady_clock::duration SheetWork::running_for() const
{
    return job_ ? job_->running_for() : std::chrono::steady_clock::duration{};
}

int SheetWork::percent() const { return job_ ? job_->percent() : -1; }

bool SheetWork::refuses(std::string_view code) const
{
    if (!busy())
        return false;
    for (const std::string_view changing :
         {command::clear_sheet, command::copy_material, command::undo, command::redo, command::new_sheet_key,
          command::canvas_size_key, command::new_sheet, command::resize_sheet, command::load_edit, command::fill,
          command::load_material, command::add_materials, command::next_material, command::previous_material,
          command::discard_material})
        if (code == changing)
            return true;
    return false;
}

std::int64_t SheetWork::pixels_to_read(const std::string& path)
{
    if (path.empty())
        return 0;
    // The result only decides between working in place and in a thread, so a rough figure will do.
    // A file whose size can't be read counts as 0 and is tried in place.
    if (const std::optional<std::int64_t> claimed = platform::claimed_pixels(path))
        return *claimed;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(bytes);
}

void SheetWork::hold_jobs(bool hold)
{
    hold_ = hold;
    // Letting go also frees the job already waiting, not just later ones.
    if (!hold && job_)
        job_->release();
}

}  // namespace editor
