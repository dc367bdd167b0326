// The main loop's per-pass work on 512 x 512 sheets, with the pause turned
// off: a whole pass, and the steps that copy pixels.
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "editor/main_loop.h"
#include "platform/image/bmp_encoder.h"
#include "pointer/pointer_editing.h"
#include "render/view_geometry.h"
#include "render/view_rendering.h"
#include "support/program.h"

namespace bench {

namespace {

constexpr int sheet_side = 512;

// Counts the paint events the main window receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* window) : window_(window) { window_->installEventFilter(this); }
    ~PaintCounter() override { window_->removeEventFilter(this); }
    long long count = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == window_ && event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QWidget* window_;
};

// A started program with chip sheets for both views and a selection of
// cols x rows chips at the material view's top-left corner.
std::unique_ptr<test::Program> program_with_selection(int cols, int rows)
{
    auto program = std::make_unique<test::Program>();
    const std::string material = program->work_dir.file("material.bmp");
    const std::string edit = program->work_dir.file("edit.bmp");
    test::write_chip_sheet_bmp(material, sheet_side, sheet_side);
    test::write_chip_sheet_bmp(edit, sheet_side, sheet_side);
    test::write_bytes(program->work_dir.file("QLX.INI"), "\"" + material + "\",END,\"" + edit + "\"\r\n");
    program->start();
    test::activate(program->form);
    editor::EditorState& state = program->state;
    state.drag_start_col = 0;
    state.drag_start_row = 0;
    state.drag_end_col = static_cast<float>(cols - 1);
    state.drag_end_row = static_cast<float>(rows - 1);
    render::redraw_material_view(state);
    return program;
}

// Pointer over edit-view chip (2, 2).
void point_at_edit_chip(test::Program& program, bool left_down)
{
    test::send_pointer(program.form, 8 + 2 * 32 + 13, 8 + 2 * 32 + 13, left_down);
}

void run_passes(benchmark::State& st, bool left_down)
{
    auto program = program_with_selection(11, 11);
    point_at_edit_chip(*program, left_down);
    // The first passes paste and show the result; the measured ones repeat it.
    program->passes(3);
    PaintCounter paints(program->form.widget());
    for (auto _ : st) {
        if (program->pass() != static_cast<int>(editor::Flow::Continue)) {
            st.SkipWithError("the pass did not continue");
            break;
        }
    }
    st.counters["paints_per_pass"] =
        benchmark::Counter(static_cast<double>(paints.count), benchmark::Counter::kAvgIterations);
}

void paste(benchmark::State& st, int chips)
{
    auto program = program_with_selection(chips, chips);
    point_at_edit_chip(*program, false);
    editor::EditorState& state = program->state;
    state.hover_col = 2;
    state.hover_row = 2;
    for (auto _ : st)
        pointer::paste_selection(state);
    program->form.pause(0);
}

// The material view drawn again and again, as every pass does: with an opaque
// sheet, or with the same sheet at half alpha, which the view shows over a
// checkerboard. At a new place each time (scrolled back and forth by a chip),
// nothing of the last copy can be kept.
void material_view(benchmark::State& st, bool transparent, bool new_place)
{
    auto program = program_with_selection(11, 11);
    editor::EditorState& state = program->state;
    if (transparent) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(sheet_side) * sheet_side);
        for (int y = 0; y < sheet_side; ++y)
            for (int x = 0; x < sheet_side; ++x)
                pixels[static_cast<std::size_t>(y) * sheet_side + x] =
                    (test::chip_colour(x / 32, y / 32) & 0xFFFFFF) | 0x80000000u;
        const std::vector<std::uint8_t> file = platform::bmp::encode_32bit(sheet_side, sheet_side, pixels.data());
        const std::string path = program->work_dir.file("transparent.bmp");
        test::write_bytes(path, std::string(file.begin(), file.end()));
        state.material_bitmap.release();
        state.material_bitmap.load(path);
    }
    for (auto _ : st) {
        if (new_place)
            state.material_scroll_x = static_cast<std::int16_t>(1 - state.material_scroll_x);
        render::redraw_material_view(state);
    }
    program->form.pause(0);
}

// The floor of a view copy: 352 rows of 352 pixels from a sheet to the
// window image, both as wide as in the program.
void copy_view(benchmark::State& st)
{
    constexpr int image_width = 798;
    std::vector<std::uint32_t> sheet(static_cast<std::size_t>(sheet_side) * sheet_side, 0xFF102030u);
    std::vector<std::uint32_t> image(static_cast<std::size_t>(image_width) * 454, 0xFFC0C0C0u);
    for (auto _ : st) {
        for (int y = 0; y < 352; ++y)
            std::memcpy(image.data() + static_cast<std::size_t>(8 + y) * image_width + 8,
                        sheet.data() + static_cast<std::size_t>(y) * sheet_side, 352 * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}

// A full redraw of the edit view as the window shows it: at a new place each
// time (scrolled back and forth by a chip), so that nothing of the last copy
// is kept, then presented and painted. In the default window, or in one of
// the size a 1600 x 1000 screen gives a maximised window, at a zoom.
void edit_view_redraw(benchmark::State& st, bool maximised, render::Zoom zoom)
{
    auto program = std::make_unique<test::Program>();
    const std::string material = program->work_dir.file("material.bmp");
    const std::string edit = program->work_dir.file("edit.bmp");
    test::write_chip_sheet_bmp(material, sheet_side, sheet_side);
    test::write_chip_sheet_bmp(edit, 2048, 2048);
    test::write_bytes(program->work_dir.file("QLX.INI"), "\"" + material + "\",END,\"" + edit + "\"\r\n");
    program->start();
    test::activate(program->form);
    if (maximised) {
        program->form.set_client_size(maximised_client_width, maximised_client_height);
        program->form.pause(0);
    }
    test::send_pointer(program->form, 2, 2, false);
    program->pass();
    editor::EditorState& state = program->state;
    state.views.edit.zoom = zoom;
    editor::fit_views(state);
    program->form.pause(0);
    for (auto _ : st) {
        state.edit_scroll_x = static_cast<std::int16_t>(1 - state.edit_scroll_x);
        render::redraw_edit_view(state);
        program->form.pause(0);
    }
    st.counters["pixels"] = state.views.edit.width * state.views.edit.height;
}

}  // namespace

void register_loop_benchmarks()
{
    // Short and sensitive to what else the machine does: the median of five.
    const auto add = [](const char* name, auto run) {
        benchmark::RegisterBenchmark(name, run)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("memcpy/view_352x352", copy_view);
    add("pass/paste_11x11_held", [](benchmark::State& st) { run_passes(st, true); });
    add("pass/pointer_resting", [](benchmark::State& st) { run_passes(st, false); });
    add("paste_selection/1x1", [](benchmark::State& st) { paste(st, 1); });
    add("paste_selection/11x11", [](benchmark::State& st) { paste(st, 11); });
    add("redraw_material_view", [](benchmark::State& st) { material_view(st, false, false); });
    add("redraw_material_view/transparent", [](benchmark::State& st) { material_view(st, true, false); });
    add("redraw_material_view/new_place", [](benchmark::State& st) { material_view(st, false, true); });
    add("redraw_material_view/new_place_transparent", [](benchmark::State& st) { material_view(st, true, true); });
    add("edit_view_redraw/default_1x", [](benchmark::State& st) { edit_view_redraw(st, false, {1, 1}); });
    add("edit_view_redraw/maximised_1x", [](benchmark::State& st) { edit_view_redraw(st, true, {1, 1}); });
    add("edit_view_redraw/maximised_8x", [](benchmark::State& st) { edit_view_redraw(st, true, {8, 1}); });
}

}  // namespace bench
