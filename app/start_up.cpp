#include "app/start_up.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app/crash_recovery.h"
#include "app/packed_material.h"
#include "app/settings_file.h"
#include "app/user_settings.h"
#include "editor/chip_size.h"
#include "editor/unsaved_changes.h"
#include "input/control_handlers.h"
#include "platform/conversions.h"
#include "platform/files/file_identity.h"
#include "platform/files/folders.h"
#include "platform/image/background_load.h"
#include "platform/image/bitmap.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"

namespace app {

std::optional<std::string> shown_material_file(const editor::EditorState& state)
{
    if (state.material_count == 0)
        return std::nullopt;
    const int index = platform::to_index(state.material_index);
    if (index < 0 || static_cast<std::size_t>(index) >= state.material_files.size())
        return std::nullopt;
    return state.material_files[static_cast<std::size_t>(index)];
}

namespace {

constexpr int blank_side = 512;

// Reads the file named into the empty bitmap object, or raises the runtime
// error of a load that failed.
using SheetReader = std::function<void(platform::Bitmap&, const std::string&)>;

// A material file, or a folder packed into one sheet (blank when it holds no
// image that can be read).
void read_material(editor::EditorState& state, platform::Bitmap& bitmap, const std::string& path)
{
    if (!platform::is_folder(path))
        bitmap.load(path);
    else if (!load_packed_material(bitmap, path, static_cast<int>(state.chip_size)))
        bitmap.create_blank(blank_side, blank_side);
}

// EDIT2's "n/m": which material of how many.
void show_material_position(editor::EditorState& state)
{
    // An empty list is at position 0 of 0.
    const float position = state.material_count == 0 ? 0 : state.material_index + 1;
    state.material_position_text = platform::number_text(position) + "/" + platform::number_text(state.material_count);
    state.edit2->set_text(state.material_position_text);
}

void put_material_sheet(editor::EditorState& state, const SheetReader& read)
{
    try {
        if (const std::optional<std::string> file = shown_material_file(state))
            read(state.material_bitmap, *file);
        else
            state.material_bitmap.create_blank(blank_side, blank_side);
    } catch (const platform::RuntimeError&) {
        // A material that cannot be loaded shows as a blank sheet; its name stays.
        state.material_bitmap.create_blank(blank_side, blank_side);
    }
    show_material_position(state);
}

// What stands at the edit file's name, taken before the file is read: a
// change while it is read makes the next Ctrl+S ask rather than pass unseen.
void note_edit_file_on_disk(editor::EditorState& state)
{
    if (!state.edit_file_name.empty())
        state.edit_history.note_on_disk(state.edit_file_name, platform::identify_file(state.edit_file_name));
}

void put_edit_sheet(editor::EditorState& state, const SheetReader& read)
{
    try {
        if (!state.edit_file_name.empty())
            read(state.edit_bitmap, state.edit_file_name);
        else
            state.edit_bitmap.create_blank(blank_side, blank_side);
        state.edit_history.mark_read(state.edit_file_name);
    } catch (const platform::RuntimeError&) {
        // An edit file that cannot be loaded gives a blank sheet; the name is kept.
        state.edit_bitmap.create_blank(blank_side, blank_side);
        state.edit_history.mark_unread(state.edit_file_name);
    }
}

// A sheet of more pixels than this is not read in the few milliseconds the
// first frame waits for (see below).
constexpr std::int64_t quick_sheet_pixels = std::int64_t{1} << 20;

// Both sheets of a start, each read in a thread of its own while the window
// is shown and painted, so that a large sheet does not keep the window blank:
// it fills in once read, with a moving bar after half a second. Input that
// comes meanwhile is recorded and acted on by the loop's first pass.
void load_start_up_sheets(editor::EditorState& state, platform::Form& main_form)
{
    using namespace std::chrono_literals;
    std::optional<platform::BackgroundLoad> material_load, edit_load;
    // A sheet whose header claims more pixels than a quick read gives starts
    // once the window has painted: its decode and the memory it takes would
    // only hold the first frame back. A window that has not painted within a
    // moment (one that starts hidden) does not hold the sheet back either.
    std::optional<std::string> material_later, edit_later;
    const auto read = [](std::optional<platform::BackgroundLoad>& load, std::optional<std::string>& later,
                         const std::string& path) {
        const std::optional<std::int64_t> pixels = platform::claimed_pixels(path);
        if (pixels && *pixels > quick_sheet_pixels)
            later = path;
        else
            load.emplace(path);
    };
    const auto start_later = [&] {
        if (material_later)
            material_load.emplace(*std::exchange(material_later, std::nullopt));
        if (edit_later)
            edit_load.emplace(*std::exchange(edit_later, std::nullopt));
    };
    // A packed folder is read here, once the sheets are.
    const std::optional<std::string> material_file = shown_material_file(state);
    if (material_file && !platform::is_folder(*material_file))
        read(material_load, material_later, *material_file);
    note_edit_file_on_disk(state);
    if (!state.edit_file_name.empty())
        read(edit_load, edit_later, state.edit_file_name);
    const auto started_read = [&] {
        return (!material_load || material_load->done()) && (!edit_load || edit_load->done());
    };
    const auto all_read = [&] { return !material_later && !edit_later && started_read(); };

    // Small sheets are read at once: then nothing runs before the loop that
    // did not before.
    const auto start = std::chrono::steady_clock::now();
    while (!started_read() && std::chrono::steady_clock::now() - start < 5ms)
        std::this_thread::sleep_for(200us);
    bool progress_shown = false;
    while (!all_read()) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if ((material_later || edit_later) && (main_form.painted() || waited >= 100ms))
            start_later();
        if (!progress_shown && waited >= 500ms) {
            main_form.show_progress(256, 418, 440, 441, platform::translate("StartUp", "読込中"), -1);
            progress_shown = true;
        }
        main_form.pause(1);
    }
    if (progress_shown)
        main_form.hide_progress();

    put_material_sheet(state, [&](platform::Bitmap& bitmap, const std::string& path) {
        if (material_load)
            material_load->take(bitmap);
        else
            read_material(state, bitmap, path);
    });
    put_edit_sheet(state, [&](platform::Bitmap& bitmap, const std::string&) { edit_load->take(bitmap); });
}

}  // namespace

void start_up(editor::EditorState& state, platform::Form& main_form, std::vector<std::string> material_files,
              int chip_pixels)
{
    state.main_form = &main_form;

    // The description spells every name in capitals; the lookup ignores case.
    state.hscroll1 = &main_form.scroll_bar("HSCROLL1");
    state.vscroll1 = &main_form.scroll_bar("VSCROLL1");
    state.hscroll2 = &main_form.scroll_bar("HSCROLL2");
    state.vscroll2 = &main_form.scroll_bar("VSCROLL2");
    state.edit2 = &main_form.text_box("edit2");
    state.button1 = &main_form.control("button1");
    state.button2 = &main_form.control("button2");
    state.button118 = &main_form.control("button118");
    state.button119 = &main_form.control("button119");
    state.button89 = &main_form.control("button89");
    state.button93 = &main_form.control("button93");
    state.button122 = &main_form.control("button122");
    state.button123 = &main_form.control("button123");
    state.button9 = &main_form.control("button9");
    // The size dialogs have no button of their own: 新規 says where they are.
    state.button2->set_tool_tip(
        platform::translate("MainForm",
                            "クリック: 白で消去します\n"
                            "Shift+クリック: 新規作成 (Ctrl+N) またはキャンバスのサイズ (Ctrl+R)"));
    input::bind_control_handlers(state, main_form);

    state.material_files.assign(editor::initial_material_slots, std::string());
    read_settings(state);
    read_stamp_mode(state);
    if (editor::valid_chip_size(chip_pixels))
        state.chip_size = static_cast<float>(chip_pixels);

    // Nothing of the view survives a restart: every run starts at the first
    // material, both views at their top-left chip.
    state.edit_scroll_x = 0;
    state.edit_scroll_y = 0;
    state.material_scroll_x = 0;
    state.material_scroll_y = 0;
    state.material_index = 0;

    load_start_up_sheets(state, main_form);
    editor::mark_saved(state);
    state.waiting_material_files = std::move(material_files);
    // What an earlier run left behind when it did not end normally: the
    // backup of a save it was making, then the work it had not saved.
    offer_backups(state);
    offer_recovery(state);
}

void load_material_sheet(editor::EditorState& state)
{
    put_material_sheet(
        state, [&state](platform::Bitmap& bitmap, const std::string& path) { read_material(state, bitmap, path); });
}

void load_edit_sheet(editor::EditorState& state)
{
    note_edit_file_on_disk(state);
    put_edit_sheet(state, [](platform::Bitmap& bitmap, const std::string& path) { bitmap.load(path); });
}

void put_read_material_sheet(editor::EditorState& state, platform::Bitmap* loaded)
{
    if (loaded != nullptr)
        state.material_bitmap.swap_image(*loaded);
    else
        // A material that cannot be loaded shows as a blank sheet; its name stays.
        state.material_bitmap.create_blank(blank_side, blank_side);
    show_material_position(state);
}

void put_read_edit_sheet(editor::EditorState& state, platform::Bitmap* loaded)
{
    if (loaded != nullptr) {
        state.edit_bitmap.swap_image(*loaded);
        state.edit_history.mark_read(state.edit_file_name);
    } else {
        // An edit file that cannot be loaded gives a blank sheet; the name is kept.
        state.edit_bitmap.create_blank(blank_side, blank_side);
        state.edit_history.mark_unread(state.edit_file_name);
    }
}

}  // namespace app
