#include "app/main_form_description.h"

#include "platform/window/translation.h"

namespace app {

using platform::ControlKind;

// One control a line, in the order the window creates them; the captions are
// translated where the window is made.
// clang-format off
const platform::FormDescription& main_form_description()
{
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

}  // namespace app
