#pragma once
// A window and its controls described as data: what the program's window
// description fills in, with nothing of the toolkit.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ControlKind { PushButton, HorizontalScrollBar, VerticalScrollBar, TextBox, GroupBox };

struct ControlDescription {
    std::string name;  // as the description spells it; looked up without regard to case
    ControlKind kind;
    std::string caption;  // UTF-8
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::string> events;  // e.g. "BUTTON89_ON", "HSCROLL1_CHANGE"
    int arrow_step = 1;               // scroll bars only
    int trough_step = 1;              // scroll bars only
};

struct FormDescription {
    std::string name;
    std::string caption;
    int client_width = 0;  // the client area the window opens with by default, and its least
    int client_height = 0;
    int background_colour = 14;  // palette index
    std::vector<ControlDescription> controls;
    // The context the control captions are translated in (translation.h);
    // empty: shown as written.
    std::string text_context = {};
    // Where the window opens: centred on the screen, or where the window
    // manager puts a new window (another of the program's windows is open).
    enum class Placement { Centred, ByWindowManager };
    Placement placement = Placement::Centred;
    // A larger client area to open with instead (as the user left it), and
    // whether the window opens maximised.
    int open_width = 0;
    int open_height = 0;
    bool open_maximised = false;
};

// Control and event names compare without regard to case: this is the form
// both sides are brought to (ASCII letters in upper case).
std::string name_key(std::string_view name);

// The declared event of a control whose name ends with the suffix ("_ON",
// "_CHANGE"), as its name key; empty if it declares none.
std::string declared_event(const ControlDescription& control, std::string_view suffix);

}  // namespace platform
