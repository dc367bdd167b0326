#include "app/crash_recovery.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/recovery_copy.h"
#include "editor/unsaved_changes.h"
#include "input/file_dialogs.h"
#include "platform/files/durable_file.h"
#include "platform/files/file_io.h"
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
            state.main_form->show_message(
                platform::translate("CrashRecovery", "復元"),
                platform::translate("CrashRecovery", "壊れていた復元用の写しを削除しました。"));
            platform::remove_file(copy.path);
            continue;
        }
        recovery::Recovered& sheet = *copy.sheet;
        std::string question = restore_question_text(sheet.header);
        if (sheet.name_refused)
            question += "\n" + platform::translate("CrashRecovery",
                                                   "（元のファイル名は使えない文字を含むため、無題として復元します）");
        // Only an explicit no gives the work up: Esc and the close box put
        // the question off, and every copy stays for the next start.
        const platform::Answer answer = state.main_form->ask_yes_no(platform::translate("CrashRecovery", "復元"),
                                                                    question, platform::Answer::Yes, true);
        if (answer == platform::Answer::Dismissed)
            return;
        if (answer != platform::Answer::Yes) {
            platform::remove_file(copy.path);
            copy.sheet.reset();
            continue;
        }
        // Only the copy restored has its pixels read, and they move into the
        // sheet: a copy of the largest sheet is never held twice. Without
        // the memory for them the copy stays for another start, and this one
        // goes on with the sheet it has.
        try {
            if (sheet.pixels.empty() && !read_pixels(copy)) {
                state.main_form->show_message(
                    platform::translate("CrashRecovery", "復元"),
                    platform::translate("CrashRecovery", "壊れていた復元用の写しを削除しました。"));
                platform::remove_file(copy.path);
                continue;
            }
            platform::Bitmap restored;
            restored.adopt_pixels(copy.sheet->header.width, copy.sheet->header.height, std::move(copy.sheet->pixels));
            state.edit_bitmap.swap_image(restored);
        } catch (const std::bad_alloc&) {
            copy.sheet->pixels = {};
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
    if (copy.told() == RecoveryCopy::Told{now, unsaved, state.edit_file_name})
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
    if (change.from != before || change.to != now)
        copy.sheet_replaced(state.edit_bitmap, state.edit_file_name, unsaved);
    else if (!change.whole_sheet)
        copy.pieces_changed(state.edit_bitmap, change.areas, state.edit_file_name, unsaved);
    else if (change.kind == editor::StepKind::Clear && !change.undone)
        copy.sheet_cleared(state.edit_bitmap, state.edit_file_name, unsaved);
    else
        copy.sheet_replaced(state.edit_bitmap, state.edit_file_name, unsaved);
}

}  // namespace app
