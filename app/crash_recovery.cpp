#include "app/crash_recovery.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/recovery_copy.h"
#include "app/start_up.h"
#include "editor/unsaved_changes.h"
#include "input/file_dialogs.h"
#include "platform/files/backup_notes.h"
#include "platform/files/durable_file.h"
#include "platform/files/file_io.h"
#include "platform/files/folders.h"
#include "platform/files/run_identity.h"
#include "platform/image/pixel_rect.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"

namespace app {

namespace {

// A temporary that an earlier version of the writer left beside a copy,
// key-boot-pid-ticks.qlxr.tmp: removed unless its writer still runs (then it
// is being written).
bool writer_of_temporary_runs(const std::string& copy_name)
{
    std::optional<platform::RunIdentity> writer = writer_in_name(copy_name);
    const platform::RunIdentity me = platform::current_run();
    if (!writer || writer->boot_id != me.boot_id.substr(0, 8))
        return false;
    writer->boot_id = me.boot_id;
    return platform::is_running(*writer);
}

}  // namespace

std::unique_ptr<RecoveryCopy> open_recovery_copy(std::string* problem)
{
    const std::string state_folder = platform::state_folder("quillox", problem);
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (state_folder.empty() || error)
        return nullptr;
    // Backups of saves in place are noted beside the copies, to be found at
    // the next start should a save be cut short.
    platform::note_backups_in(state_folder);
    return std::make_unique<RecoveryCopy>(state_folder, here.string(), platform::current_run());
}

std::string fatal_error_text(const std::string& what, RecoveryCopy* recovery)
{
    if (recovery && recovery->holds_unsaved_work())
        return what + "\n" + platform::translate("CrashRecovery", restorable_note);
    return what;
}

bool read_pixels(LeftBehind& copy)
{
    const platform::MappedFile file(copy.path);
    recovery::ReadResult result = recovery::read_copy(file.bytes());
    if (!result.sheet || !copy.sheet || result.sheet->header.width != copy.sheet->header.width ||
        result.sheet->header.height != copy.sheet->header.height) {
        copy.problem = result.sheet ? "the copy changed" : result.problem;
        return false;
    }
    copy.sheet = std::move(result.sheet);
    return true;
}

std::vector<LeftBehind> copies_left_behind(const std::string& state_folder, const std::string& working_folder)
{
    std::vector<LeftBehind> found;
    for (const std::string& name : platform::files_in_folder(state_folder)) {
        const std::string path = state_folder + "/" + name;
        const std::string temporary_end = ".tmp";
        if (name.size() > temporary_end.size() &&
            name.compare(name.size() - temporary_end.size(), temporary_end.size(), temporary_end) == 0) {
            const std::string copy_name = name.substr(0, name.size() - temporary_end.size());
            if (is_recovery_file_of(copy_name, working_folder) && !writer_of_temporary_runs(copy_name))
                platform::remove_file(path);
            continue;
        }
        if (!is_recovery_file_of(name, working_folder))
            continue;
        LeftBehind copy;
        copy.path = path;
        try {
            const platform::MappedFile file(path);
            const std::optional<recovery::Header> header = recovery::read_header(file.bytes());
            // Another folder's copy under the same short name; or a run that
            // still works on it (a second program in this folder).
            if (header && header->folder != working_folder)
                continue;
            if (header && platform::is_running(header->writer))
                continue;
            recovery::ReadResult result = recovery::read_copy(file.bytes(), false);
            copy.sheet = std::move(result.sheet);
            copy.problem = std::move(result.problem);
        } catch (const platform::RuntimeError& error) {
            // The file, not its content, failed (no memory to read it, an
            // I/O error): the copy may be whole, so it stays.
            copy.problem = error.what();
            copy.unreadable = true;
        } catch (const std::bad_alloc&) {
            copy.sheet.reset();
            copy.problem = "not enough memory to read it";
            copy.out_of_memory = true;
        }
        found.push_back(std::move(copy));
    }
    std::stable_sort(found.begin(), found.end(), [](const LeftBehind& a, const LeftBehind& b) {
        const std::int64_t ta = a.sheet ? a.sheet->header.changed_time : 0;
        const std::int64_t tb = b.sheet ? b.sheet->header.changed_time : 0;
        return ta > tb;
    });
    // Only the copy offered first has its pixels read now; the others wait
    // until they are offered, so that no more than one sheet is held.
    if (!found.empty() && found[0].sheet) {
        LeftBehind& first = found[0];
        try {
            if (!read_pixels(first))
                first.sheet.reset();
        } catch (const std::bad_alloc&) {
            first.sheet->pixels = {};
            first.problem = "not enough memory to read it";
            first.out_of_memory = true;
        } catch (const platform::RuntimeError& error) {
            first.sheet->pixels = {};
            first.problem = error.what();
            first.unreadable = true;
        }
    }
    return found;
}

namespace {

void say_kept(editor::EditorState& state, const LeftBehind& copy)
{
    if (copy.out_of_memory)
        state.main_form->show_message(
            platform::translate("CrashRecovery", "復元"),
            platform::translate(
                "CrashRecovery",
                "メモリが足りないため、復元用の写しを読み込めませんでした。写しは次回の起動時のために残します。"));
    else
        state.main_form->show_message(
            platform::translate("CrashRecovery", "復元"),
            platform::fill(
                platform::translate("CrashRecovery",
                                    "復元用の写しを読み込めませんでした（%1）。写しは次回の起動時のために残します。"),
                {copy.problem}));
}

}  // namespace

std::string restore_question_text(const recovery::Header& header)
{
    const std::time_t when = static_cast<std::time_t>(header.changed_time);
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M", &local);
    // How old the copy is, so that a copy that fell behind (its disk filled
    // up) is never taken for the latest work.
    const std::int64_t minutes = std::max<std::int64_t>(0, (std::time(nullptr) - header.changed_time) / 60);
    const std::string age =
        minutes < 1    ? platform::translate("CrashRecovery", "1 分以内")
        : minutes < 60 ? platform::fill(platform::translate("CrashRecovery", "%1 分前"), {std::to_string(minutes)})
        : minutes < 2880
            ? platform::fill(platform::translate("CrashRecovery", "%1 時間前"), {std::to_string(minutes / 60)})
            : platform::fill(platform::translate("CrashRecovery", "%1 日前"), {std::to_string(minutes / 1440)});
    return platform::fill(
        platform::translate(
            "CrashRecovery",
            "保存されていない編集が残っています。\n%1（%2 最終変更、%3）\nこの時点までの編集を復元しますか？"),
        {input::shown_file_name(header.edit_file_name, input::NameShown::WholeName), stamp, age});
}

namespace {

// The piece's pixels, from the copy's bytes (not aligned) into a buffer of
// their own.
std::vector<std::uint32_t> pixels_of(const recovery::JournalPiece& piece)
{
    std::vector<std::uint32_t> pixels(piece.area.pixel_count());
    std::memcpy(pixels.data(), piece.pixels, pixels.size() * 4);
    return pixels;
}

void put_piece(platform::Bitmap& sheet, const recovery::JournalPiece& piece)
{
    std::vector<std::uint32_t> pixels = pixels_of(piece);
    const platform::PixelRect& a = piece.area;
    sheet.swap_rect(a.x, a.y, a.width, a.height, pixels.data());
}

bool sheet_shows(const platform::Bitmap& sheet, const recovery::JournalPiece& piece)
{
    const platform::PixelRect& a = piece.area;
    for (int row = 0; row < a.height; ++row)
        if (std::memcmp(sheet.row(a.y + row) + a.x, piece.pixels + static_cast<std::size_t>(row) * a.width * 4,
                        static_cast<std::size_t>(a.width) * 4) != 0)
            return false;
    return true;
}

bool fits(const platform::Bitmap& sheet, const recovery::JournalEntry& entry)
{
    for (const recovery::JournalPiece& piece : entry.pieces)
        if (!platform::inside(piece.area, sheet.width(), sheet.height()))
            return false;
    return true;
}

// The step the history makes of writing these pixels into the areas, as
// the session's command made it: one area kept whole, or a stroke's chips.
void make_step(editor::EditHistory& history, platform::Bitmap& sheet, int kind,
               const std::vector<recovery::JournalPiece>& pieces, std::vector<std::vector<std::uint32_t>>& pixels)
{
    const auto step_kind = kind >= 0 && kind <= static_cast<int>(editor::StepKind::Resize)
                               ? static_cast<editor::StepKind>(kind)
                               : editor::StepKind::Stroke;
    const auto writer = [&](std::size_t i) {
        return [&, i](platform::Bitmap& s) {
            const platform::PixelRect& a = pieces[i].area;
            s.swap_rect(a.x, a.y, a.width, a.height, pixels[i].data());
        };
    };
    if (step_kind != editor::StepKind::Stroke && pieces.size() == 1) {
        const platform::PixelRect& a = pieces[0].area;
        history.change(step_kind, sheet, a.x, a.y, a.width, a.height, writer(0));
        return;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const platform::PixelRect& a = pieces[i].area;
        history.paint(sheet, a.x, a.y, a.width, a.height, writer(i));
    }
    history.end_stroke(sheet);
}

// Whether the step undo (or redo) would exchange changed exactly the pieces'
// areas: then the history rebuilt so far is the session's.
bool next_step_matches(const editor::EditHistory& history, bool undo, const recovery::JournalEntry& entry)
{
    if (undo ? !history.can_undo() : !history.can_redo())
        return false;
    const editor::EditStep& step = history.steps()[undo ? history.undo_count() - 1 : history.undo_count()];
    if (step.replaces_sheet() || step.patches.size() != entry.pieces.size())
        return false;
    for (std::size_t i = 0; i < entry.pieces.size(); ++i)
        if (!(step.patches[i].area == entry.pieces[i].area))
            return false;
    return true;
}

}  // namespace

void rebuild_from_journal(const recovery::Journal& journal, platform::Bitmap& sheet, editor::EditHistory& history)
{
    history.clear();
    std::vector<std::uint32_t> base(static_cast<std::size_t>(journal.width) * static_cast<std::size_t>(journal.height));
    std::memcpy(base.data(), journal.base_pixels, base.size() * 4);
    sheet.release();
    sheet.adopt_pixels(journal.width, journal.height, std::move(base));
    std::string name;  // the names of whole sheets, which no record replaces
    for (const recovery::JournalEntry& entry : journal.entries) {
        const recovery::Change& c = entry.change;
        if (c.width == 0 && c.height == 0 && entry.pieces.empty())
            continue;  // the name or the time only
        const bool anew = c.blank || c.width != sheet.width() || c.height != sheet.height();
        if (c.before_base) {
            // The step the base holds: its old pixels go in for a moment, so
            // that the history keeps them as that step.
            if (anew || !fits(sheet, entry))
                continue;
            std::vector<std::vector<std::uint32_t>> after;
            for (const recovery::JournalPiece& piece : entry.pieces) {
                after.push_back(pixels_of(piece));
                sheet.swap_rect(piece.area.x, piece.area.y, piece.area.width, piece.area.height, after.back().data());
            }
            make_step(history, sheet, c.step_kind, entry.pieces, after);
            continue;
        }
        if (anew) {
            // 新規 keeps the whole sheet it clears as its step; redoing it
            // brings back the white sheet that step holds.
            const bool clear = c.blank && entry.pieces.empty() &&
                               static_cast<editor::StepKind>(c.step_kind) == editor::StepKind::Clear;
            if (clear && c.op == recovery::StepOp::Redone && history.can_redo() &&
                history.steps()[history.undo_count()].replaces_sheet() &&
                history.steps()[history.undo_count()].kind == editor::StepKind::Clear) {
                history.redo(sheet, name);
                if (sheet.holds_image() && sheet.width() == c.width && sheet.height() == c.height)
                    continue;
            }
            if (clear && c.op == recovery::StepOp::Made && sheet.holds_image())
                history.take_sheet(editor::StepKind::Clear, sheet, name);
            else
                history.clear();
            sheet.release();
            sheet.create_blank(c.width, c.height);
            for (const recovery::JournalPiece& piece : entry.pieces)
                put_piece(sheet, piece);
            continue;
        }
        if (!fits(sheet, entry))
            continue;
        bool kept = false;
        if (c.op == recovery::StepOp::Made) {
            std::vector<std::vector<std::uint32_t>> pixels;
            for (const recovery::JournalPiece& piece : entry.pieces)
                pixels.push_back(pixels_of(piece));
            make_step(history, sheet, c.step_kind, entry.pieces, pixels);
            kept = true;
        } else if (c.op == recovery::StepOp::Undone || c.op == recovery::StepOp::Redone) {
            const bool undo = c.op == recovery::StepOp::Undone;
            if (next_step_matches(history, undo, entry)) {
                undo ? history.undo(sheet, name) : history.redo(sheet, name);
                kept = std::all_of(entry.pieces.begin(), entry.pieces.end(),
                                   [&](const recovery::JournalPiece& p) { return sheet_shows(sheet, p); });
            }
        }
        // A change the history rebuilt so far cannot account for: the sheet
        // takes the record's pixels, and the history starts from there.
        if (!kept) {
            history.clear();
            for (const recovery::JournalPiece& piece : entry.pieces)
                put_piece(sheet, piece);
        }
    }
}

namespace {

// Whether the copy's file is there but cannot be read as a sheet (a save
// that was cut short): the copy may then hold the only sound version.
bool file_is_broken(editor::EditorState& state, const std::string& name)
{
    if (name.empty() || !platform::name_taken(name))
        return false;
    if (name == state.edit_file_name)
        return state.edit_history.unread(name);
    try {
        platform::Bitmap probe;
        probe.load(name);
        return false;
    } catch (const platform::RuntimeError&) {
        return true;
    }
}

// Moves a damaged copy out of the way of later starts, under a name that
// says so, and returns that name (empty when it could not be moved).
std::string put_aside(const std::string& path)
{
    const std::string base = path + ".damaged";
    for (int n = 0; n < 100; ++n) {
        const std::string aside = n == 0 ? base : base + "." + std::to_string(n);
        if (platform::name_taken(aside))
            continue;
        std::error_code error;
        std::filesystem::rename(path, aside, error);
        return error ? std::string() : aside;
    }
    return {};
}

void say_put_aside(editor::EditorState& state, const std::string& text, const std::string& aside)
{
    const std::string kept =
        aside.empty() ? text
                      : text + "\n" +
                            platform::fill(
                                platform::translate("CrashRecovery", "壊れた写しは次の名前で残しました:\n%1"), {aside});
    state.main_form->show_message(platform::translate("CrashRecovery", "復元"), kept);
}

// The sheet and its history from the copy's journal, in place of the sheet
// the start-up loaded; false, the sheet untouched, when the copy no longer
// reads.
bool restore_with_history(editor::EditorState& state, const LeftBehind& copy)
{
    const platform::MappedFile file(copy.path);
    const std::optional<recovery::Journal> journal = recovery::read_journal(file.bytes());
    if (!journal)
        return false;
    platform::Bitmap restored;
    try {
        rebuild_from_journal(*journal, restored, state.edit_history);
    } catch (const std::bad_alloc&) {
        // The history is a bonus: without memory for it, the sheet alone.
        state.edit_history.clear();
        throw;
    }
    state.edit_bitmap.swap_image(restored);
    return true;
}

}  // namespace

void offer_backups(editor::EditorState& state)
{
    if (!state.recovery)
        return;
    for (const platform::LeftBackup& left : platform::backups_left_behind(state.recovery->state_folder())) {
        const std::string file = input::shown_file_name(left.target, input::NameShown::WholeName);
        const std::string backup = input::shown_file_name(left.backup, input::NameShown::WholeName);
        const std::string title = platform::translate("CrashRecovery", "保存の中断");
        const platform::Answer restore = state.main_form->ask_yes_no(
            title,
            platform::fill(platform::translate("CrashRecovery",
                                               "前回、次のファイルの保存が途中で止まりました。\n%1\n"
                                               "保存前の内容がバックアップに残っています。\n%2\n"
                                               "ファイルをバックアップの内容に戻しますか？"),
                           {file, backup}),
            platform::Answer::Yes, true);
        // Esc or the close box: asked again at the next start.
        if (restore == platform::Answer::Dismissed)
            continue;
        if (restore == platform::Answer::Yes) {
            try {
                platform::write_file_atomically(left.target, platform::read_whole_file(left.backup));
            } catch (const platform::RuntimeError& error) {
                state.main_form->show_message(
                    title,
                    platform::fill(platform::translate("CrashRecovery",
                                                       "ファイルを戻せませんでした（%1）。バックアップは残します。"),
                                   {error.what()}));
                continue;
            }
            platform::remove_file(left.backup);
            platform::forget_backup_note(left.note);
            // The sheet start-up read from the broken file is read again.
            if (state.edit_file_name == left.target) {
                state.edit_bitmap.release();
                load_edit_sheet(state);
                editor::mark_saved(state);
            }
            continue;
        }
        const platform::Answer remove = state.main_form->ask_yes_no(
            title,
            platform::fill(
                platform::translate("CrashRecovery",
                                    "バックアップを削除しますか？\n%1\n「いいえ」では、ファイルとして残します。"),
                {backup}),
            platform::Answer::No, true);
        if (remove == platform::Answer::Dismissed)
            continue;
        if (remove == platform::Answer::Yes)
            platform::remove_file(left.backup);
        platform::forget_backup_note(left.note);
    }
}

void offer_recovery(editor::EditorState& state)
{
    if (!state.recovery)
        return;
    RecoveryCopy& recovery = *state.recovery;
    for (LeftBehind& copy : copies_left_behind(recovery.state_folder(), recovery.working_folder())) {
        if (copy.out_of_memory || copy.unreadable) {
            say_kept(state, copy);
            continue;
        }
        if (!copy.sheet) {
            // Nothing of it can be read back, but it is not thrown away.
            say_put_aside(state,
                          platform::fill(platform::translate("CrashRecovery",
                                                             "復元用の写しが壊れていて、読み込めませんでした（%1）。"),
                                         {copy.problem}),
                          put_aside(copy.path));
            continue;
        }
        recovery::Recovered& sheet = *copy.sheet;
        const recovery::Damage damage = sheet.damage;
        std::string question = restore_question_text(sheet.header);
        if (sheet.name_refused)
            question += "\n" + platform::translate("CrashRecovery",
                                                   "（元のファイル名は使えない文字を含むため、無題として復元します）");
        if (damage == recovery::Damage::Journal)
            question += "\n" + platform::translate("CrashRecovery",
                                                   "（写しの途中が壊れていたため、その手前の変更までを復元します）");
        else if (damage == recovery::Damage::Sheet)
            question += "\n" + platform::translate(
                                   "CrashRecovery",
                                   "（写しの画素の一部が壊れていたため、一部の画素が正しくない場合があります）");
        // Only an explicit no gives the work up: Esc and the close box put
        // the question off, and every copy stays for the next start.
        const platform::Answer answer = state.main_form->ask_yes_no(platform::translate("CrashRecovery", "復元"),
                                                                    question, platform::Answer::Yes, true);
        if (answer == platform::Answer::Dismissed)
            return;
        if (answer != platform::Answer::Yes) {
            const std::string& name = sheet.header.edit_file_name;
            if (file_is_broken(state, name)) {
                // The file itself cannot be read (a save cut short): the copy
                // stays until the work is restored or the file is sound.
                state.main_form->show_message(
                    platform::translate("CrashRecovery", "復元"),
                    platform::fill(platform::translate("CrashRecovery",
                                                       "%1 は読み込めない状態のため、復元用の写しは"
                                                       "残します。次回の起動時にもう一度たずねます。"),
                                   {input::shown_file_name(name, input::NameShown::WholeName)}));
            } else if (damage != recovery::Damage::None) {
                say_put_aside(state, platform::translate("CrashRecovery", "復元用の写しの一部が壊れていました。"),
                              put_aside(copy.path));
            } else {
                platform::remove_file(copy.path);
            }
            copy.sheet.reset();
            continue;
        }
        // The sheet and its history are rebuilt from the file, so the pixels
        // read with the list go first: a copy of the largest sheet is never
        // held twice. Without the memory for it the copy stays for another
        // start, and this one goes on with the sheet it has.
        try {
            copy.sheet->pixels = {};
            if (!restore_with_history(state, copy)) {
                say_put_aside(state,
                              platform::translate("CrashRecovery", "復元用の写しが壊れていて、読み込めませんでした。"),
                              put_aside(copy.path));
                continue;
            }
        } catch (const std::bad_alloc&) {
            copy.out_of_memory = true;
            say_kept(state, copy);
            return;
        } catch (const platform::RuntimeError& error) {
            copy.problem = error.what();
            copy.unreadable = true;
            say_kept(state, copy);
            return;
        }
        state.edit_file_name = sheet.header.edit_file_name;
        state.edit_history.forget_match(state.edit_file_name);
        if (damage != recovery::Damage::None) {
            // What was restored is this run's copy from now on; the damaged
            // one is kept as it is, under another name.
            say_put_aside(state,
                          platform::translate("CrashRecovery",
                                              "復元用の写しの一部が壊れていました。読めた所までを復元しました。"),
                          put_aside(copy.path));
            return;
        }
        // This run's copy takes over; the old one goes once it is on disk.
        recovery.supersede(copy.path);
        return;
    }
}

static void hand_over(editor::EditorState& state);

void keep_recovery_current(editor::EditorState& state)
{
    if (!state.recovery)
        return;
    // Said once, in one line, when the copy stops following the sheet.
    if (const std::string reason = state.recovery->take_stop_report(); !reason.empty())
        state.main_form->show_message(
            platform::translate("CrashRecovery", "復元用の写し"),
            platform::fill(platform::translate("CrashRecovery",
                                               "復元用の写しを書けなくなりました（%1）。保存すれば作業は残ります。"),
                           {reason}));
    try {
        hand_over(state);
    } catch (const std::bad_alloc&) {
        state.recovery->stop_for_lack_of_memory();
    }
}

static void hand_over(editor::EditorState& state)
{
    const editor::EditHistory& history = state.edit_history;
    RecoveryCopy& copy = *state.recovery;
    const std::uint64_t before = copy.told().position;
    const std::uint64_t now = history.position();
    const bool unsaved = editor::has_unsaved_changes(state);
    const RecoveryCopy::Told& told = copy.told();
    if (told.position == now && told.unsaved == unsaved && told.edit_file_name == state.edit_file_name)
        return;
    copy.note_told({now, unsaved, state.edit_file_name});
    if (now == before) {
        // A stroke being painted has changed the sheet before it is a step:
        // no base is written from it.
        copy.state_changed(state.edit_file_name, unsaved, history.stroke_open() ? nullptr : &state.edit_bitmap);
        return;
    }

    // The history tells what its last change did; when that change did not
    // start where the copy was last told, a change was missed and the whole
    // sheet goes over.
    const editor::LastChange& change = history.last_change();
    HistoryNote note;
    note.op = change.undone   ? recovery::StepOp::Undone
              : change.redone ? recovery::StepOp::Redone
                              : recovery::StepOp::Made;
    note.step_kind = static_cast<int>(change.kind);
    note.history_bytes = history.bytes();
    // A change from the saved sheet is the first one the copy keeps, in its
    // base: what that step (made or redone) replaced goes with it, so that it
    // can still be undone after a restore.
    if (history.matched_at(state.edit_file_name, before) && note.op != recovery::StepOp::Undone && history.can_undo()) {
        const editor::EditStep& step = history.steps()[history.undo_count() - 1];
        if (step.id == now && !step.replaces_sheet())
            note.before = step.patches;
    }
    if (change.from != before || change.to != now)
        copy.sheet_replaced(state.edit_bitmap, state.edit_file_name, unsaved);
    else if (!change.whole_sheet)
        copy.pieces_changed(state.edit_bitmap, change.areas, state.edit_file_name, unsaved, std::move(note));
    else if (change.kind == editor::StepKind::Clear && !change.undone)
        copy.sheet_cleared(state.edit_bitmap, state.edit_file_name, unsaved, std::move(note));
    else
        copy.sheet_replaced(state.edit_bitmap, state.edit_file_name, unsaved);
}

}  // namespace app
