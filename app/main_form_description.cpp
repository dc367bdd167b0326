/*
 * Holds the main window's layout as one constant table and moves the live controls to fit the
 * current views. Placement starts each time from the table's coordinates, not from where a control
 * stands now, so calling it again never adds up shifts. Scroll bars take position and length from
 * their view; the other controls keep their size and are shifted by how far the views' edges lie
 * from the default layout. The form and the control pointers in the state must exist before
 * controls are placed.
 */
#include "app/main_form_description.h"

#include <algorithm>

#include "platform/conversions.h"
#include "platform/window/translation.h"
#include "render/view_geometry.h"

namespace app {

using platform::ControlKind;

// One control a line, in the order the window creates them; the captions are
// translated where the window is made.
// clang-format off
const platform::FormDescription& main_form_description()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The captions marked for translation use the same context as text_context below.
    static const platform::FormDescription description{
        .name = "MAINFORM",
        .caption = "Quillox Ver1.01",
        .client_width = 798,
        .client_height = 454,
        .background_colour = 14,
        .controls =
            {
                {"BUTTON89", ControlKind::PushButton, QUILLOX_TRANSLATABLE("MainForm", "保存"), 128, 416, 56, 24, {"BUTTON89_ON"}},
                {"BUTTON93", ControlKind::PushButton, QUILLOX_TRANSLATABLE("MainForm", "終了"), 696, 408, 96, 40, {"BUTTON93_ON"}},
                {"HSCROLL1", ControlKind::HorizontalScrollBar, "", 8, 360, 352, 16, {"HSCROLL1_CHANGE"}, 1, 14},
                {"VSCROLL1", ControlKind::VerticalScrollBar, "", 360, 8, 16, 352, {"VSCROLL1_CHANGE"}, 1, 14},
                {"HSCROLL2", ControlKind::HorizontalScrollBar, "", 400, 360, 352, 16, {"HSCROLL2_CHANGE"}, 1, 5},
                {"VSCROLL2", ControlKind::VerticalScrollBar, "", 752, 8, 16, 352, {"VSCROLL2_CHANGE"}, 1, 7},
                {"BUTTON118", ControlKind::PushButton, "≫", 592, 416, 32, 24, {"BUTTON118_ON"}},
                {"BUTTON119", ControlKind::PushButton, "≪", 512, 416, 32, 24, {"BUTTON119_ON"}},
                {"BUTTON1", ControlKind::PushButton, QUILLOX_TRANSLATABLE("MainForm", "読込"), 456, 416, 56, 24, {"BUTTON1_ON"}},
                {"BUTTON2", ControlKind::PushButton, QUILLOX_TRANSLATABLE("MainForm", "新規"), 16, 416, 56, 24, {"BUTTON2_ON"}},
                {"EDIT2",
                 ControlKind::TextBox,
                 "",
                 544,
                 416,
                 48,
                 24,
                 {"EDIT2_CHANGE", "EDIT2_SETFOCUS", "EDIT2_KILLFOCUS"}},
                {"BUTTON122", ControlKind::PushButton, QUILLOX_TRANSLATABLE("MainForm", "読込"), 72, 416, 56, 24, {"BUTTON122_ON"}},
                {"BUTTON123", ControlKind::PushButton, QUILLOX_TRANSLATABLE("MainForm", "破棄"), 624, 416, 56, 24, {"BUTTON123_ON"}},
                {"BUTTON9", ControlKind::PushButton, QUILLOX_TRANSLATABLE("MainForm", "全コピー"), 184, 416, 56, 24, {"BUTTON9_ON"}},
                {"GROUP1", ControlKind::GroupBox, QUILLOX_TRANSLATABLE("MainForm", "編集"), 8, 400, 240, 48, {}},
                {"GROUP2", ControlKind::GroupBox, QUILLOX_TRANSLATABLE("MainForm", "素材"), 448, 400, 240, 48, {}},
            },
        .text_context = "MainForm",
    };
    return description;
}
// clang-format on

void place_controls(editor::EditorState& state)
{
    const render::Views& views = state.views;
    // A bar's thickness comes from its description and its length from the view: a view 500 wide
    // gives HSCROLL1 a width of 500 and leaves its height at 16.
    const auto place_bar = [&](platform::ScrollBar* bar, const render::View& view, bool across) {
        const platform::ControlDescription& d = bar->description();
        if (across)
            bar->set_geometry(static_cast<int>(view.left), static_cast<int>(view.bottom()),
                              static_cast<int>(view.width), d.height);
        else
            bar->set_geometry(static_cast<int>(view.right()), static_cast<int>(view.top), d.width,
                              static_cast<int>(view.height));
    };
    place_bar(state.hscroll1, views.edit, true);
    place_bar(state.vscroll1, views.edit, false);
    place_bar(state.hscroll2, views.material, true);
    place_bar(state.vscroll2, views.material, false);

    // Everything else stands below the views.
    const int down = static_cast<int>(views.edit.bottom() - (render::view_top + render::view_pixels));
    // Both shifts are zero at the default layout. They differ once the material view is resized:
    // moved 100 to the right and made 100 wider, it gives with_left 100 and with_right 200.
    const int with_left = static_cast<int>(views.material.left - render::material_view_left);
    const int with_right =
        static_cast<int>(views.material.right() - (render::material_view_left + render::view_pixels));
    // These twelve and the four bars above are all the controls of the description; one added
    // there stays unplaced here until it joins this list. The cast gives the text box the same
    // pointer type as the rest, which the braced list needs.
    for (platform::Control* control :
         {state.button1, state.button2, state.button9, state.button89, state.button93, state.button118, state.button119,
          state.button122, state.button123, static_cast<platform::Control*>(state.edit2),
          &state.main_form->control("GROUP1"), &state.main_form->control("GROUP2")}) {
        const platform::ControlDescription& d = control->description();
        // BUTTON93 is tested first because its x of 696 would also pass the material test. GROUP2
        // at 448 moves with the material view, while BUTTON9 at 184 only moves down.
        const int across = control == state.button93                             ? with_right
                           : d.x >= static_cast<int>(render::material_view_left) ? with_left
                                                                                 : 0;
        control->set_geometry(d.x + across, d.y + down, d.width, d.height);
    }
}

}  // namespace app
