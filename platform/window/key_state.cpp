/*
 * Tracks which polled keys are down by filing a press under its physical key and taking it out at
 * the release. record() feeds that map, a queue of Ctrl chords and the taps, which are presses
 * that ended before anyone asked. down() answers from the map and the taps and notes that it did;
 * that note decides whether a release leaves a tap and which taps pause_begins() drops. Keys
 * pressed while the main window lacks the keyboard go into a set of their own. In the X11 build
 * keyboard_returned() brings map and set in line with the server's keymap; otherwise it does
 * nothing.
 */
#include "platform/window/key_state.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>
#include <cstdlib>

namespace platform {

namespace {

constexpr std::size_t index_of(Key key) { return static_cast<std::size_t>(key); }

// Under X11 the scan code is the keycode, which the server's keymap names too.
std::uint64_t physical_key(const QKeyEvent& event)
{
    // Bit 32 marks a scan code, so it cannot equal a toolkit key code, which stays in the low 32
    // bits: scan code 50 becomes 0x100000032.
    return event.nativeScanCode() != 0 ? (std::uint64_t{1} << 32) | event.nativeScanCode()
                                       : static_cast<std::uint32_t>(event.key());
}

}  // namespace

std::optional<Key> key_for_event(int qt_key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    switch (qt_key) {
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Right:
        return Key::Right;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Space:
        return Key::Space;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    case Qt::Key_Escape:
        return Key::Escape;
    case Qt::Key_Control:
        return Key::Control;
    // The main row's 2, 4, 6 and 8 stand for no polled key. With Num Lock off the keypad sends
    // arrow codes instead, handled above.
    case Qt::Key_2:
        return keypad ? std::optional<Key>(Key::Keypad2) : std::nullopt;
    case Qt::Key_4:
        return keypad ? std::optional<Key>(Key::Keypad4) : std::nullopt;
    case Qt::Key_6:
        return keypad ? std::optional<Key>(Key::Keypad6) : std::nullopt;
    case Qt::Key_8:
        return keypad ? std::optional<Key>(Key::Keypad8) : std::nullopt;
    case Qt::Key_X:
        return Key::X;
    case Qt::Key_A:
        return Key::A;
    case Qt::Key_D:
        return Key::D;
    case Qt::Key_W:
        return Key::W;
    case Qt::Key_PageUp:
        return Key::PageUp;
    case Qt::Key_PageDown:
        return Key::PageDown;
    case Qt::Key_End:
        return Key::End;
    case Qt::Key_Home:
        return Key::Home;
    case Qt::Key_Z:
        return Key::Z;
    case Qt::Key_Y:
        return Key::Y;
    case Qt::Key_S:
        return Key::S;
    case Qt::Key_N:
        return Key::N;
    case Qt::Key_H:
        return Key::H;
    case Qt::Key_V:
        return Key::V;
    case Qt::Key_R:
        return Key::R;
    case Qt::Key_F:
        return Key::F;
    case Qt::Key_E:
        return Key::E;
    case Qt::Key_O:
        return Key::O;
    case Qt::Key_G:
        return Key::G;
    case Qt::Key_Equal:
        return Key::Equal;
    case Qt::Key_Plus:
        return Key::Plus;
    case Qt::Key_Minus:
        return Key::Minus;
    case Qt::Key_0:
        return keypad ? std::nullopt : std::optional<Key>(Key::Digit0);
    case Qt::Key_Shift:
        return Key::Shift;
    default:
        return std::nullopt;
    }
}

// Searches by polled key, as two physical keys can stand for one: with both Ctrl keys down,
// letting go of one leaves Control held.
bool KeyState::held(Key key) const
{
    for (const auto& [physical, as] : pressed_as_)
        if (as == key)
            return true;
    return false;
}

// The last physical key of the polled key went up: a press that nobody asked
// about meanwhile still counts once.
void KeyState::released(Key key)
{
    // Must run after the entry has left pressed_as_, or held() would still find it. A press that
    // down() already saw leaves no tap.
    if (!held(key) && !reported_[index_of(key)])
        tapped_[index_of(key)] = true;
}

void KeyState::record(const QKeyEvent& event, bool main_window_has_keyboard)
{
    if (event.isAutoRepeat())
        return;
    const bool press = event.type() == QEvent::KeyPress;
    if (!press && event.type() != QEvent::KeyRelease)
        return;
    const std::uint64_t physical = physical_key(event);
    const std::optional<Key> key = key_for_event(event.key(), event.modifiers());
    if (press) {
        if (!key)
            return;
        if (!main_window_has_keyboard) {
            // A key already down in the main window is not handed to the box by a further press
            // event.
            if (pressed_as_.count(physical) == 0)
                belongs_to_box_.insert(physical);
            return;
        }
        // Already down: a repeat that was not marked as one, or the same
        // event on its way up to the parent widgets.
        if (!pressed_as_.emplace(physical, *key).second)
            return;
        belongs_to_box_.erase(physical);
        reported_[index_of(*key)] = false;
        const bool chord_key = *key == Key::Z || *key == Key::Y || *key == Key::S || *key == Key::N || *key == Key::R ||
                               *key == Key::Equal || *key == Key::Plus || *key == Key::Minus || *key == Key::Digit0;
        constexpr std::size_t most_chords = 64;
        // The event's modifiers also cover a Ctrl whose own press was not recorded here. With 64
        // chords waiting, further ones are dropped.
        if (chord_key && (held(Key::Control) || event.modifiers().testFlag(Qt::ControlModifier)) &&
            chords_.size() < most_chords)
            chords_.push_back({*key, held(Key::Shift) || event.modifiers().testFlag(Qt::ShiftModifier)});
        return;
    }
    belongs_to_box_.erase(physical);
    // The release goes by what the key went down as: keypad 2 pressed with Num Lock on ends
    // Keypad2 even if its release arrives as Down.
    if (const auto it = pressed_as_.find(physical); it != pressed_as_.end()) {
        const Key as = it->second;
        pressed_as_.erase(it);
        released(as);
        return;
    }
    // A release that matches no recorded press (its scan code differs):
    // whatever went down as the same key goes up.
    if (key && held(*key)) {
        std::erase_if(pressed_as_, [&](const auto& entry) { return entry.second == *key; });
        released(*key);
    }
}

// The dropped keys leave no taps. belongs_to_box_ is kept, so a key still held for a box is not
// taken over by keyboard_returned(); reported_ can stay, as the next press resets its bit.
void KeyState::release_all()
{
    pressed_as_.clear();
    tapped_.reset();
    chords_.clear();
}

void KeyState::add_wheel_chord(int notches)
{
    constexpr std::size_t most_chords = 64;
    // Notches of -3 give three chords with wheel -1, and 0 gives none. The limit counts the key
    // chords already waiting too.
    for (int i = 0; i < std::abs(notches) && chords_.size() < most_chords; ++i)
        chords_.push_back({Key::Control, held(Key::Shift), notches > 0 ? 1 : -1});
}

std::optional<CtrlChord> KeyState::take_chord()
{
    if (chords_.empty())
        return std::nullopt;
    const CtrlChord chord = chords_.front();
    chords_.pop_front();
    return chord;
}

// Only taps that down() has answered go; one that nobody asked about waits on. Held keys live in
// pressed_as_ and are not touched.
void KeyState::pause_begins() { tapped_ &= ~reported_; }

bool KeyState::any_down() const { return !pressed_as_.empty() || tapped_.any(); }

bool KeyState::down(Key key) const
{
    const std::size_t i = index_of(key);
    const bool is_down = tapped_[i] || held(key);
    // Asking changes state, hence the mutable bits: without this note, a press seen while held
    // would count again as a tap after its release.
    if (is_down)
        reported_[i] = true;
    return is_down;
}

}  // namespace platform

// The X server's keymap, asked when the keyboard comes back. Its headers define macros (KeyPress, None, Bool...)
// that clash with the toolkit's names, so they come after all code using them.
#if defined(QUILLOX_HAVE_X11)
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <vector>

namespace platform {

// Keycodes of the polled keys, looked up once, and the queries that test them against the server's
// current state. The display belongs to the toolkit and is not closed here.
struct KeyState::ServerKeymap {
    using Table = std::array<std::vector<KeyCode>, key_count>;
    Display* display = nullptr;
    unsigned int num_lock_mask = 0;
    // Per key: keycodes that always count, that count with Num Lock off (the
    // keypad's arrow and paging keys) and that count with it on (keypad digits).
    Table always;
    Table num_lock_off;
    Table num_lock_on;

    explicit ServerKeymap(Display* d) : display(d)
    {
        // Num Lock has no fixed modifier bit, so its mask is asked for; with a mask of 0,
        // num_lock() reports off.
        num_lock_mask = XkbKeysymToModifiers(display, XK_Num_Lock);
        const auto add = [this](Table& table, Key key, KeySym sym) {
            const KeyCode code = XKeysymToKeycode(display, sym);
            // Keycode 0 means that the keymap has no key for this symbol.
            if (code != 0)
                table[index_of(key)].push_back(code);
        };
        add(always, Key::Down, XK_Down);
        add(always, Key::Left, XK_Left);
        add(always, Key::Right, XK_Right);
        add(always, Key::Up, XK_Up);
        add(always, Key::Space, XK_space);
        add(always, Key::Enter, XK_Return);
        add(always, Key::Enter, XK_KP_Enter);
        add(always, Key::Escape, XK_Escape);
        add(always, Key::Control, XK_Control_L);
        add(always, Key::Control, XK_Control_R);
        add(always, Key::X, XK_x);
        add(always, Key::A, XK_a);
        add(always, Key::D, XK_d);
        add(always, Key::W, XK_w);
        add(always, Key::PageUp, XK_Prior);
        add(always, Key::PageDown, XK_Next);
        add(always, Key::End, XK_End);
        add(always, Key::Home, XK_Home);
        add(always, Key::Z, XK_z);
        add(always, Key::Y, XK_y);
        add(always, Key::S, XK_s);
        add(always, Key::N, XK_n);
        add(always, Key::H, XK_h);
        add(always, Key::V, XK_v);
        add(always, Key::R, XK_r);
        add(always, Key::F, XK_f);
        add(always, Key::E, XK_e);
        add(always, Key::O, XK_o);
        add(always, Key::G, XK_g);
        add(always, Key::Equal, XK_equal);
        add(always, Key::Plus, XK_plus);
        add(always, Key::Plus, XK_KP_Add);
        add(always, Key::Minus, XK_minus);
        add(always, Key::Minus, XK_KP_Subtract);
        add(always, Key::Digit0, XK_0);
        add(always, Key::Shift, XK_Shift_L);
        add(always, Key::Shift, XK_Shift_R);
        // A keypad key usually carries both symbols on one keycode, so the same code can stand in
        // both Num Lock tables, as with 2 and Down.
        add(num_lock_off, Key::Down, XK_KP_Down);
        add(num_lock_off, Key::Left, XK_KP_Left);
        add(num_lock_off, Key::Right, XK_KP_Right);
        add(num_lock_off, Key::Up, XK_KP_Up);
        add(num_lock_off, Key::PageUp, XK_KP_Prior);
        add(num_lock_off, Key::PageDown, XK_KP_Next);
        add(num_lock_off, Key::End, XK_KP_End);
        add(num_lock_off, Key::Home, XK_KP_Home);
        add(num_lock_on, Key::Keypad2, XK_KP_2);
        add(num_lock_on, Key::Keypad4, XK_KP_4);
        add(num_lock_on, Key::Keypad6, XK_KP_6);
        add(num_lock_on, Key::Keypad8, XK_KP_8);
    }

    // Must build the same value as physical_key(), since both serve as keys to pressed_as_ and
    // belongs_to_box_.
    static std::uint64_t physical(KeyCode code) { return (std::uint64_t{1} << 32) | code; }

    // One round trip: which physical keys are down now.
    std::array<char, 32> keymap() const
    {
        std::array<char, 32> keys{};
        XQueryKeymap(display, keys.data());
        return keys;
    }

    static bool is_down(const std::array<char, 32>& keys, std::uint64_t physical)
    {
        // A key recorded without a scan code cannot be looked up and counts as up.
        if ((physical >> 32) == 0)
            return false;
        const unsigned code = static_cast<unsigned>(physical & 0xFF);
        // One bit per keycode: 116 is bit 4 of byte 14, as 14 * 8 + 4 = 116.
        return ((keys[code >> 3] >> (code & 7)) & 1) != 0;
    }

    bool num_lock() const
    {
        XkbStateRec state{};
        return XkbGetState(display, XkbUseCoreKbd, &state) == Success && (state.mods & num_lock_mask) != 0;
    }

    // What each polled key's keycodes that are down now stand for.
    std::map<std::uint64_t, Key> polled_keys_down(const std::array<char, 32>& keys) const
    {
        std::map<std::uint64_t, Key> found;
        std::optional<bool> num_lock_now;
        for (std::size_t i = 0; i < key_count; ++i) {
            const Key key = static_cast<Key>(i);
            // emplace keeps the first entry: where = and + share a keycode, Equal wins, as it
            // comes before Plus in Key.
            for (const KeyCode code : always[i])
                if (is_down(keys, physical(code)))
                    found.emplace(physical(code), key);
            for (const bool on : {false, true}) {
                for (const KeyCode code : (on ? num_lock_on : num_lock_off)[i]) {
                    if (!is_down(keys, physical(code)))
                        continue;
                    // Num Lock is asked only while one of the keypad's keys is down.
                    if (!num_lock_now)
                        num_lock_now = num_lock();
                    if (*num_lock_now == on)
                        found.emplace(physical(code), key);
                }
            }
        }
        return found;
    }
};

KeyState::KeyState(bool prefer_server)
{
    // Without the xcb platform or its display, server_ stays null and keyboard_returned() leaves
    // the recorded state alone.
    if (!prefer_server || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (Display* display = x11->display())
            server_ = std::make_unique<ServerKeymap>(display);
}

void KeyState::keyboard_returned()
{
    if (!server_)
        return;
    const std::array<char, 32> keys = server_->keymap();
    // Erased without calling released(), so a key let go elsewhere leaves no tap.
    std::erase_if(pressed_as_, [&](const auto& entry) { return !ServerKeymap::is_down(keys, entry.first); });
    std::erase_if(belongs_to_box_, [&](std::uint64_t physical) { return !ServerKeymap::is_down(keys, physical); });
    for (const auto& [physical, key] : server_->polled_keys_down(keys)) {
        if (belongs_to_box_.count(physical) != 0 || pressed_as_.count(physical) != 0)
            continue;
        // Counts as a new press that down() has not seen, but queues no chord.
        pressed_as_.emplace(physical, key);
        reported_[index_of(key)] = false;
    }
}

}  // namespace platform

#else

namespace platform {

struct KeyState::ServerKeymap {};

KeyState::KeyState(bool) {}

void KeyState::keyboard_returned() {}

}  // namespace platform

#endif

namespace platform {

// Defined after both variants of ServerKeymap, because unique_ptr needs the complete type to
// delete it.
KeyState::~KeyState() = default;

}  // namespace platform
