#include "app/recovery_copy.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iomanip>
#include <new>
#include <sstream>
#include <utility>

#include "platform/image/bitmap.h"
#include "platform/runtime_error.h"
#include "platform/window/translation.h"

namespace app {

namespace {

// A journal may grow to the size of its base (at least this much) before a
// new base replaces it.
constexpr std::size_t min_journal_bytes = std::size_t{8} << 20;
constexpr const char* suffix = ".qlxr";

std::int64_t now_seconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// FNV-1a: a short, stable name for a folder path (the copy holds the path itself).
std::string folder_key(const std::string& folder)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : folder) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << hash;
    return out.str();
}

platform::Patch patch_of(const platform::Bitmap& sheet, const platform::PixelRect& wanted)
{
    return platform::patch_of(sheet.row(0), sheet.width(), sheet.height(), wanted);
}

}  // namespace

std::string recovery_file_name(const std::string& working_folder, const platform::RunIdentity& run)
{
    return folder_key(working_folder) + "-" + run.boot_id.substr(0, 8) + "-" + std::to_string(run.pid) + "-" +
           std::to_string(run.start_ticks) + suffix;
}

bool is_recovery_file_of(const std::string& file_name, const std::string& working_folder)
{
    const std::string key = folder_key(working_folder) + "-";
    const std::string end = suffix;
    return file_name.size() > key.size() + end.size() && file_name.compare(0, key.size(), key) == 0 &&
           file_name.compare(file_name.size() - end.size(), end.size(), end) == 0;
}

std::optional<platform::RunIdentity> writer_in_name(const std::string& file_name)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t dash; (dash = file_name.find('-', from)) != std::string::npos; from = dash + 1)
        parts.push_back(file_name.substr(from, dash - from));
    parts.push_back(file_name.substr(from));
    if (parts.size() != 4 || !parts[3].ends_with(suffix))
        return std::nullopt;
    platform::RunIdentity writer;
    try {
        writer.pid = std::stoll(parts[2]);
        writer.start_ticks = std::stoull(parts[3]);
    } catch (...) {
        return std::nullopt;
    }
    writer.boot_id = parts[1];
    return writer;
}

RecoveryCopy::RecoveryCopy(std::string state_folder, std::string working_folder, platform::RunIdentity run)
    : state_folder_(state_folder), working_folder_(working_folder),
      path_(state_folder + "/" + recovery_file_name(working_folder, run))
{
    header_.writer = std::move(run);
    header_.folder = std::move(working_folder);
    writer_ = std::thread([this] { this->run(); });
}

RecoveryCopy::~RecoveryCopy()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable())
        writer_.join();
}

void RecoveryCopy::post(const platform::Bitmap* sheet, Message message)
{
    message.change.changed_time = now_seconds();
    // Saved work needs no base, so no share of the pixels.
    if (message.unsaved && sheet && sheet->holds_image())
        message.sheet = sheet->band_snapshot();
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        // A base is written from the newest sheet: the older ones queued are
        // let go, so that painting does not keep bands aside for them.
        // A change whose step goes into a base with the pixels it replaced
        // keeps its sheet: the base is the sheet right after it.
        if (!message.sheet.empty())
            for (Message& queued : queue_)
                if (queued.before.empty())
                    queued.sheet = {};
        queue_.push_back(std::move(message));
    }
    wake_.notify_one();
}

void RecoveryCopy::sheet_replaced(const platform::Bitmap& sheet, const std::string& edit_file_name, bool unsaved)
{
    // No pixels of its own: the writer writes a new base from the sheet's
    // snapshot.
    Message m;
    m.replaces_sheet = true;
    m.unsaved = unsaved;
    m.change.edit_file_name = edit_file_name;
    m.change.width = sheet.width();
    m.change.height = sheet.height();
    post(&sheet, std::move(m));
}

namespace {

void take_note(recovery::Change& change, std::vector<platform::Patch>& before, std::size_t& history_bytes,
               HistoryNote&& note)
{
    change.op = note.op;
    change.step_kind = note.step_kind;
    before = std::move(note.before);
    history_bytes = note.history_bytes;
}

}  // namespace

void RecoveryCopy::sheet_cleared(const platform::Bitmap& sheet, const std::string& edit_file_name, bool unsaved,
                                 HistoryNote history)
{
    Message m;
    take_note(m.change, m.before, m.history_bytes, std::move(history));
    m.unsaved = unsaved;
    m.change.edit_file_name = edit_file_name;
    m.change.width = sheet.width();
    m.change.height = sheet.height();
    m.change.blank = true;
    post(&sheet, std::move(m));
}

void RecoveryCopy::pieces_changed(const platform::Bitmap& sheet, const std::vector<platform::PixelRect>& rects,
                                  const std::string& edit_file_name, bool unsaved, HistoryNote history)
{
    Message m;
    take_note(m.change, m.before, m.history_bytes, std::move(history));
    m.unsaved = unsaved;
    m.change.edit_file_name = edit_file_name;
    m.change.width = sheet.width();
    m.change.height = sheet.height();
    for (const platform::PixelRect& rect : rects) {
        platform::Patch piece = patch_of(sheet, rect);
        if (!piece.pixels.empty())
            m.change.pieces.push_back(std::move(piece));
    }
    post(&sheet, std::move(m));
}

void RecoveryCopy::state_changed(const std::string& edit_file_name, bool unsaved, const platform::Bitmap* sheet)
{
    Message m;
    m.unsaved = unsaved;
    m.change.edit_file_name = edit_file_name;
    // Zero: the size the writer already knows.
    post(sheet, std::move(m));
}

void RecoveryCopy::supersede(std::string old_copy)
{
    std::lock_guard lock(mutex_);
    superseded_.push_back(std::move(old_copy));
}

void RecoveryCopy::flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool RecoveryCopy::holds_unsaved_work()
{
    flush();
    std::lock_guard lock(mutex_);
    return on_disk_ && unsaved_;
}

void RecoveryCopy::discard()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        discarding_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (writer_.joinable())
        writer_.join();
    file_.remove();
    platform::remove_file(path_);
    for (const std::string& old : superseded_)
        platform::remove_file(old);
    superseded_.clear();
}

std::string RecoveryCopy::take_stop_report()
{
    // Asked in every pass: nothing to tell is known without the lock.
    if (!stop_report_waiting())
        return {};
    std::lock_guard lock(mutex_);
    report_waiting_.store(false, std::memory_order_relaxed);
    if (stop_reason_.empty() || stop_reported_)
        return {};
    stop_reported_ = true;
    return stop_reason_;
}

void RecoveryCopy::note_stop(std::string reason)
{
    if (!stop_reason_.empty())
        return;
    stop_reason_ = std::move(reason);
    report_waiting_.store(true, std::memory_order_release);
}

void RecoveryCopy::stop_for_lack_of_memory()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        note_stop(platform::translate("CrashRecovery", "メモリが足りません"));
    }
    wake_.notify_all();
}

void RecoveryCopy::run()
{
    for (;;) {
        std::deque<Message> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            if (discarding_ || (queue_.empty() && stopping_))
                break;
            batch.swap(queue_);
            busy_ = true;
        }
        try {
            handle(batch);
        } catch (const std::bad_alloc&) {
            // Without memory the writer cannot go on; what it wrote stays,
            // and the user is told.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            note_stop(platform::translate("CrashRecovery", "メモリが足りません"));
            queue_.clear();
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        queue_.clear();
    }
    idle_.notify_all();
}

void RecoveryCopy::handle(std::deque<Message>& batch)
{
    // A change that hands over the pixels its step replaced ends a part of
    // the batch of its own, so that a base it calls for is the sheet right
    // after it, and the changes after it records on that base.
    std::deque<Message> part;
    while (!batch.empty()) {
        part.push_back(std::move(batch.front()));
        batch.pop_front();
        if (!part.back().before.empty() || batch.empty()) {
            handle_part(part);
            part.clear();
        }
    }
}

void RecoveryCopy::handle_part(std::deque<Message>& batch)
{
    // What this batch leaves to do: append these records to the open
    // journal, or write a new base (which makes the records pointless).
    std::string records;
    bool records_usable = file_.is_open();
    bool base_due = !records_usable;
    bool unsaved = unsaved_;
    bool saved_meanwhile = false;
    platform::BandSnapshot sheet;
    // The step a new base would hold, with the pixels it replaced: only the
    // batch's last change can be it, as the base is the sheet after it.
    std::optional<recovery::Change> held_step;
    for (Message& m : batch) {
        if (m.change.width != 0) {
            header_.width = m.change.width;
            header_.height = m.change.height;
        }
        header_.edit_file_name = m.change.edit_file_name;
        header_.changed_time = m.change.changed_time;
        history_bytes_ = m.history_bytes;
        unsaved = m.unsaved;
        if (!m.sheet.empty())
            sheet = std::move(m.sheet);
        held_step.reset();
        if (unsaved && !m.replaces_sheet && !m.before.empty()) {
            recovery::Change step;
            step.changed_time = m.change.changed_time;
            step.edit_file_name = m.change.edit_file_name;
            step.width = header_.width;
            step.height = header_.height;
            step.op = recovery::StepOp::Made;
            step.step_kind = m.change.step_kind;
            step.before_base = true;
            step.pieces = std::move(m.before);
            held_step = std::move(step);
        }
        if (!unsaved) {
            // Saved: the copy goes; a later change in this batch starts anew,
            // from a sheet handed over after this point.
            records_usable = false;
            base_due = true;
            records.clear();
            sheet = {};
            saved_meanwhile = true;
        } else if (m.replaces_sheet) {
            // A whole sheet is a new base rather than a record as large.
            records_usable = false;
            base_due = true;
        } else if (records_usable) {
            recovery::Change change = std::move(m.change);
            if (change.width == 0) {
                change.width = header_.width;
                change.height = header_.height;
            }
            records += recovery::encode_record(next_sequence_++, change);
        }
    }
    const std::size_t base_bytes =
        static_cast<std::size_t>(header_.width) * static_cast<std::size_t>(header_.height) * sizeof(std::uint32_t);
    // The journal is the history's way back after a restore: it may grow as
    // large as the steps the history holds (twice, for undo and redo), not
    // only as large as the base.
    if (journal_bytes_ + records.size() > std::max({min_journal_bytes, base_bytes, 2 * history_bytes_}))
        base_due = true;
    // A base is written from the newest sheet handed over, which is the
    // sheet after the batch's last change, or not at all: the records then
    // go to the journal if it can take them (a base follows with a later
    // change). When the journal cannot (the batch saw a save, or a new
    // sheet, and ends in a stroke being painted), records added to the file
    // later would rebuild no sheet that ever was: after a save the file goes,
    // as the saved file holds that work; else it keeps its earlier state but
    // takes no more records, and the next change writes a whole base.
    const bool base_missing = unsaved && !records_usable && sheet.empty();
    if (!unsaved || !base_due || sheet.empty()) {
        base_due = false;
        // Held, the sheet makes painting put bands aside for it.
        sheet = {};
    }
    if (!base_due && !records_usable)
        records.clear();

    bool on_disk = file_.is_open();
    try {
        if (base_missing && !saved_meanwhile) {
            file_ = platform::DurableFile();
            on_disk = false;
        } else if (!unsaved || base_missing) {
            // Also a file left from a write that failed, no longer open.
            file_.remove();
            platform::remove_file(path_);
            on_disk = false;
        } else if (base_due) {
            write_base(std::move(sheet));
            on_disk = file_.is_open();
            if (on_disk && held_step) {
                const std::string step = recovery::encode_record(next_sequence_++, *held_step);
                file_.append(step);
                file_.sync();
                journal_bytes_ += step.size();
            }
        } else if (!records.empty()) {
            file_.append(records);
            file_.sync();
            journal_bytes_ += records.size();
        }
    } catch (const platform::WriteError& error) {
        // The disk refused (full, gone): the file keeps an earlier state, or
        // none; the next change tries a whole new base.
        file_ = platform::DurableFile();
        on_disk = false;
        std::lock_guard lock(mutex_);
        note_stop(error.reason());
    } catch (const platform::RuntimeError& error) {
        file_ = platform::DurableFile();
        on_disk = false;
        std::lock_guard lock(mutex_);
        note_stop(error.what());
    }
    if (on_disk) {
        std::vector<std::string> old;
        {
            std::lock_guard lock(mutex_);
            old.swap(superseded_);
        }
        for (const std::string& path : old)
            platform::remove_file(path);
    }
    std::lock_guard lock(mutex_);
    unsaved_ = unsaved;
    on_disk_ = on_disk;
}

void RecoveryCopy::write_base(platform::BandSnapshot sheet)
{
    // Every unsaved change hands its sheet over, so a due base always has
    // one; without it the file stays as it is.
    if (sheet.empty())
        return;
    header_.width = sheet.width();
    header_.height = sheet.height();
    const std::string head = recovery::base_head(header_);
    std::size_t head_done = 0;
    std::size_t pixel_done = 0;
    const std::size_t pixel_bytes =
        static_cast<std::size_t>(sheet.width()) * static_cast<std::size_t>(sheet.height()) * sizeof(std::uint32_t);
    std::uint32_t crc = 0;
    std::string tail;
    std::size_t tail_done = 0;
    auto produce = [&](std::span<char> buffer) -> std::size_t {
        std::size_t n = 0;
        if (head_done < head.size()) {
            n = std::min(buffer.size(), head.size() - head_done);
            std::memcpy(buffer.data(), head.data() + head_done, n);
            head_done += n;
        } else if (pixel_done < pixel_bytes) {
            n = sheet.read(buffer.first(std::min(buffer.size(), pixel_bytes - pixel_done)));
            if (n == 0)
                throw platform::RuntimeError("the sheet's snapshot ended early");
            crc = recovery::crc32(crc, buffer.data(), n);
            pixel_done += n;
        } else {
            if (tail.empty())
                tail = recovery::base_tail(crc);
            n = std::min(buffer.size(), tail.size() - tail_done);
            std::memcpy(buffer.data(), tail.data() + tail_done, n);
            tail_done += n;
        }
        return n;
    };
    auto keep_going = [this] {
        std::lock_guard lock(mutex_);
        return !discarding_;
    };
    file_ = platform::DurableFile::replace(path_, produce, keep_going);
    next_sequence_ = 1;
    journal_bytes_ = 0;
}

}  // namespace app
