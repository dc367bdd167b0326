#include "editor/edit_history.h"

#include <algorithm>
#include <new>
#include <utility>

#include "editor/editor_state.h"

namespace editor {

namespace {

std::size_t sheet_bytes(const platform::Bitmap& sheet)
{
    if (!sheet.holds_image())
        return 0;
    return static_cast<std::size_t>(sheet.width()) * static_cast<std::size_t>(sheet.height()) * sizeof(std::uint32_t);
}

std::size_t patch_bytes(const Patch& patch) { return sizeof(Patch) + patch.pixels.size() * sizeof(std::uint32_t); }

// The part of the rectangle inside the sheet; empty when there is none.
PixelRect clip(const platform::Bitmap& sheet, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    if (!sheet.holds_image())
        return {};
    return platform::clip(x, y, width, height, sheet.width(), sheet.height());
}

Patch copy_of(const platform::Bitmap& sheet, const PixelRect& area)
{
    return platform::patch_of(sheet.row(0), sheet.width(), sheet.height(), area);
}

bool same_as_sheet(const platform::Bitmap& sheet, const Patch& patch)
{
    return platform::same_rows(sheet.row(0), sheet.width(), patch.area, patch.pixels.data());
}

}  // namespace

std::size_t EditStep::bytes() const
{
    std::size_t total = sizeof(EditStep) + file_name.size();
    for (const Patch& patch : patches)
        total += patch_bytes(patch);
    if (sheet)
        total += sheet_bytes(*sheet);
    return total;
}

void EditHistory::keep_for_stroke(const platform::Bitmap& sheet, std::int64_t x, std::int64_t y, std::int64_t width,
                                  std::int64_t height)
{
    // A new stroke is the latest step from now on: the one before gives way
    // to the budget like any older step.
    if (!stroke_open_)
        latest_id_ = 0;
    stroke_open_ = true;
    if (stroke_lost_)
        return;
    const PixelRect area = clip(sheet, x, y, width, height);
    if (area.width == 0)
        return;
    // The stroke keeps the sheet's squares of 32 x 32 pixels it reaches, a
    // grid of its own whatever the chip size: the pixels outside the squares
    // noted are never changed, and a square is kept once however often painted.
    constexpr std::int64_t chip = 32;
    bool added = false;
    bool out_of_memory = false;
    try {
        for (std::int64_t cy = area.y / chip; cy <= (area.y + area.height - 1) / chip; ++cy) {
            for (std::int64_t cx = area.x / chip; cx <= (area.x + area.width - 1) / chip; ++cx) {
                const std::uint64_t key = (static_cast<std::uint64_t>(cy) << 32) | static_cast<std::uint64_t>(cx);
                if (stroke_chips_.count(key) != 0)
                    continue;
                stroke_.push_back(copy_of(sheet, clip(sheet, cx * chip, cy * chip, chip, chip)));
                stroke_chips_.insert(key);
                stroke_bytes_ += patch_bytes(stroke_.back());
                added = true;
            }
        }
    } catch (const std::bad_alloc&) {
        // The paste needs no memory, its undo does: the stroke goes on
        // without one.
        out_of_memory = true;
    }
    if (!added && !out_of_memory)
        return;
    trim(true);
    if (out_of_memory || bytes() > budget_) {
        // The stroke alone outgrew the budget: it cannot be undone, and
        // neither can anything before it.
        clear();
        stroke_open_ = true;
        stroke_lost_ = true;
    }
}

void EditHistory::end_stroke(const platform::Bitmap& sheet)
{
    if (!stroke_open_)
        return;
    const bool lost = stroke_lost_;
    std::vector<Patch> chips = std::move(stroke_);
    stroke_.clear();
    stroke_chips_.clear();
    stroke_bytes_ = 0;
    stroke_open_ = false;
    stroke_lost_ = false;
    if (lost) {
        lose_change(StepKind::Stroke);
        return;
    }
    EditStep step;
    step.kind = StepKind::Stroke;
    for (Patch& chip : chips)
        if (!same_as_sheet(sheet, chip))
            step.patches.push_back(std::move(chip));
    if (!step.patches.empty())
        add(std::move(step));
}

void EditHistory::keep_area(StepKind kind, const platform::Bitmap& sheet, std::int64_t x, std::int64_t y,
                            std::int64_t width, std::int64_t height)
{
    end_stroke(sheet);
    const PixelRect area = clip(sheet, x, y, width, height);
    const std::size_t pixel_bytes = static_cast<std::size_t>(area.width) * area.height * sizeof(std::uint32_t);
    if (pixel_bytes > budget_) {
        clear();
        lose_change(kind);
        return;
    }
    // Memory for the copy is had before anything changes: a failure leaves
    // the history as it was, and the caller the sheet.
    EditStep step;
    step.kind = kind;
    step.patches.push_back(copy_of(sheet, area));
    add(std::move(step));
}

bool EditHistory::take_sheet(StepKind kind, platform::Bitmap& sheet, const std::string& file_name)
{
    end_stroke(sheet);
    // The step moves the image, it copies no pixel: however large, it is
    // kept as the latest step, and the older ones make room for it.
    EditStep step;
    try {
        step.kind = kind;
        step.sheet = std::make_unique<platform::Bitmap>();
        step.file_name = file_name;
    } catch (const std::bad_alloc&) {
        forget_for(kind);
        new_sheet_for(kind);
        return false;
    }
    step.sheet_id = sheet_;
    step.sheet->swap_image(sheet);
    try {
        add(std::move(step));
    } catch (const std::bad_alloc&) {
        // add leaves a step it could not store as it was.
        sheet.swap_image(*step.sheet);
        forget_for(kind);
        new_sheet_for(kind);
        return false;
    }
    new_sheet_for(kind);
    return true;
}

void EditHistory::give_back(platform::Bitmap& sheet, std::string& file_name)
{
    if (!can_undo() || can_redo() || !steps_.back().replaces_sheet())
        return;
    EditStep& step = steps_.back();
    bytes_ -= step.bytes();
    sheet.release();
    sheet.swap_image(*step.sheet);
    file_name = std::move(step.file_name);
    sheet_ = step.sheet_id;
    const std::uint64_t from = step.id;
    const StepKind kind = step.kind;
    steps_.pop_back();
    --applied_;
    latest_id_ = 0;
    // The sheet is back where it was before the step.
    last_change_.from = from;
    last_change_.to = position();
    last_change_.kind = kind;
    last_change_.undone = true;
    last_change_.redone = false;
    last_change_.whole_sheet = true;
    last_change_.areas.clear();
}

const EditStep* EditHistory::undo(platform::Bitmap& sheet, std::string& file_name)
{
    end_stroke(sheet);
    if (!can_undo())
        return nullptr;
    const std::uint64_t from = position();
    --applied_;
    exchange(steps_[applied_], sheet, file_name);
    const std::uint64_t id = steps_[applied_].id;
    latest_id_ = id;
    note_change(from, steps_[applied_], true);
    trim(false);
    last_change_.to = position();
    // The step may have been dropped, when the sheet it now holds is too large.
    return can_redo() && steps_[applied_].id == id ? &steps_[applied_] : nullptr;
}

const EditStep* EditHistory::redo(platform::Bitmap& sheet, std::string& file_name)
{
    end_stroke(sheet);
    if (!can_redo())
        return nullptr;
    const std::uint64_t from = position();
    EditStep& step = steps_[applied_];
    exchange(step, sheet, file_name);
    latest_id_ = step.id;
    ++applied_;
    note_change(from, step, false, true);
    trim(false);
    last_change_.to = position();
    return can_undo() ? &steps_[applied_ - 1] : nullptr;
}

std::uint64_t EditHistory::position() const { return applied_ > 0 ? steps_[applied_ - 1].id : base_id_; }

void EditHistory::clear()
{
    base_id_ = position();
    last_change_ = LastChange{};
    last_change_.from = last_change_.to = base_id_;
    steps_.clear();
    applied_ = 0;
    bytes_ = 0;
    stroke_.clear();
    stroke_chips_.clear();
    stroke_bytes_ = 0;
    stroke_open_ = false;
    stroke_lost_ = false;
}

void EditHistory::add(EditStep&& step)
{
    const std::uint64_t from = position();
    drop_redo();
    step.id = ++last_id_;
    if (step.bytes() > budget_ && !step.replaces_sheet()) {
        // Too large to keep, but the change is made all the same.
        clear();
        base_id_ = step.id;
        note_change(from, step, false);
        return;
    }
    note_change(from, step, false);
    // A push that cannot get memory leaves the step untouched.
    const std::size_t size = step.bytes();
    steps_.push_back(std::move(step));
    bytes_ += size;
    latest_id_ = steps_.back().id;
    applied_ = steps_.size();
    trim(false);
}

void EditHistory::drop_redo()
{
    while (steps_.size() > applied_) {
        bytes_ -= steps_.back().bytes();
        steps_.pop_back();
    }
}

void EditHistory::trim(bool redo_first)
{
    if (redo_first && bytes() > budget_)
        drop_redo();
    // The oldest go first; then, when what redo would bring back is itself
    // too large, the newest of those.
    // The latest step stays whatever its size.
    while (bytes() > budget_ && applied_ > 0 && steps_.front().id != latest_id_) {
        base_id_ = steps_.front().id;
        bytes_ -= steps_.front().bytes();
        steps_.pop_front();
        --applied_;
    }
    while (bytes() > budget_ && steps_.size() > applied_ && steps_.back().id != latest_id_) {
        bytes_ -= steps_.back().bytes();
        steps_.pop_back();
    }
}

void EditHistory::exchange(EditStep& step, platform::Bitmap& sheet, std::string& file_name)
{
    bytes_ -= step.bytes();
    if (step.replaces_sheet()) {
        sheet.swap_image(*step.sheet);
        std::swap(file_name, step.file_name);
        std::swap(sheet_, step.sheet_id);
    } else {
        for (Patch& patch : step.patches) {
            const PixelRect& a = patch.area;
            if (sheet.holds_image() && platform::inside(a, sheet.width(), sheet.height()))
                sheet.swap_rect(a.x, a.y, a.width, a.height, patch.pixels.data());
        }
    }
    bytes_ += step.bytes();
}

void EditHistory::new_sheet_for(StepKind kind)
{
    if (kind == StepKind::Load || kind == StepKind::NewSheet)
        sheet_ = ++last_sheet_;
}

void EditHistory::forget_for(StepKind kind)
{
    clear();
    lose_change(kind);
}

void EditHistory::lose_change(StepKind kind)
{
    const std::uint64_t from = position();
    base_id_ = ++last_id_;
    last_change_ = {from, base_id_, kind, false, false, true, {}};
}

void EditHistory::note_change(std::uint64_t from, const EditStep& step, bool undone, bool redone)
{
    last_change_.from = from;
    last_change_.to = step.id;
    last_change_.kind = step.kind;
    last_change_.undone = undone;
    last_change_.redone = redone;
    last_change_.whole_sheet = step.replaces_sheet();
    last_change_.areas.clear();
    for (const Patch& patch : step.patches)
        last_change_.areas.push_back(patch.area);
}

bool EditHistory::unsaved(const std::string& file_name) const
{
    // A stroke still being painted has changed the sheet before it is a step.
    if (stroke_open_)
        return true;
    const auto match = matches_.find(file_name);
    return match == matches_.end() || match->second != position();
}

bool EditHistory::mark_saved(const std::string& file_name, std::uint64_t step, std::uint64_t sheet_id)
{
    matches_[file_name] = step;
    // A step that replaced the whole sheet keeps the other sheet's name: the
    // one before it while applied, the one after it once undone.
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        EditStep& kept = steps_[i];
        if (!kept.replaces_sheet() || kept.sheet_id != sheet_id)
            continue;
        const std::uint64_t kept_at = i >= applied_ ? kept.id : i > 0 ? steps_[i - 1].id : base_id_;
        if (kept_at == step)
            kept.file_name = file_name;
    }
    return sheet_ == sheet_id;
}

void EditHistory::mark_unread(const std::string& file_name)
{
    if (!unread(file_name))
        unread_files_.push_back(file_name);
}

void EditHistory::mark_read(const std::string& file_name) { std::erase(unread_files_, file_name); }

bool EditHistory::unread(const std::string& file_name) const
{
    return std::find(unread_files_.begin(), unread_files_.end(), file_name) != unread_files_.end();
}

void EditHistory::note_on_disk(const std::string& file_name, const platform::FileIdentity& found)
{
    on_disk_[file_name] = found;
}

const platform::FileIdentity* EditHistory::on_disk(const std::string& file_name) const
{
    const auto it = on_disk_.find(file_name);
    return it == on_disk_.end() ? nullptr : &it->second;
}

}  // namespace editor
