/*
 * Answers whether a polled key is down from one of two sources, chosen once in the constructor.
 * With a server keymap, each query tests the key's keycodes against a briefly cached copy of the X
 * server's key bits. Without one, queries read flags that record() sets and clears from key
 * events. Events fed to record() update those flags in either case, but they are read only when
 * there is no server keymap.
 */
#include "platform/key_state.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace platform {

namespace {

// A Key's value is its index into the held flags and the keycode tables, so it must stay below
// key_count.
constexpr std::size_t index_of(Key key) { return static_cast<std::size_t>(key); }

}  // namespace

// The toolkit reports the same digit code for the main row and the keypad, so only the modifier
// tells them apart. The arrow cases ignore it: keypad 8 with Num Lock off arrives as Key_Up and
// counts as Up.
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
    case Qt::Key_Shift:
        return Key::Shift;
    default:
        return std::nullopt;
    }
}

void KeyState::record(const QKeyEvent& event)
{
    // A key held down repeats its events, and a repeated release would make it look up for a
    // moment.
    if (event.isAutoRepeat())
        return;
    const bool press = event.type() == QEvent::KeyPress;
    if (!press && event.type() != QEvent::KeyRelease)
        return;
    // Bit 32 marks a scan code, so it cannot collide with a toolkit key, which fills only the low
    // 32 bits: scan code 38 becomes 0x100000026.
    const std::uint64_t physical = event.nativeScanCode() != 0 ? (std::uint64_t{1} << 32) | event.nativeScanCode()
                                                               : static_cast<std::uint32_t>(event.key());
    const std::optional<Key> key = key_for_event(event.key(), event.modifiers());
    if (press) {
        if (key) {
            held_[index_of(*key)] = true;
            pressed_as_[physical] = *key;
        }
        return;
    }
    // Keypad 8 pressed with Num Lock on and released with it off arrives as Keypad8, then as Up;
    // the entry made at the press clears Keypad8.
    if (const auto it = pressed_as_.find(physical); it != pressed_as_.end()) {
        held_[index_of(it->second)] = false;
        pressed_as_.erase(it);
    }
    // The release's own key is cleared too, which covers a release with no recorded press.
    if (key)
        held_[index_of(*key)] = false;
}

// A key still held afterwards reads as up in the event-built state until a new press, since its
// repeats are ignored.
void KeyState::release_all()
{
    held_.fill(false);
    pressed_as_.clear();
}

}  // namespace platform

// The X server's keymap. Its headers define macros (KeyPress, None, Bool...)
// that clash with the toolkit's names, so they come after all code using them.
#if defined(QUILLOX_HAVE_X11)
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <vector>

namespace platform {

// Keycodes are looked up once, at construction; later queries only test bits. The display is
// borrowed and is not closed here.
struct KeyState::ServerKeymap {
    Display* display = nullptr;
    // Stays 0 when no modifier carries Num Lock, which then reads as off.
    unsigned int num_lock_mask = 0;
    // Per key: keycodes that always count, that count with Num Lock off (the
    // keypad's arrow and paging keys) and that count with it on (keypad digits).
    std::array<std::vector<KeyCode>, key_count> always;
    std::array<std::vector<KeyCode>, key_count> num_lock_off;
    std::array<std::vector<KeyCode>, key_count> num_lock_on;

    explicit ServerKeymap(Display* d) : display(d)
    {
        num_lock_mask = XkbKeysymToModifiers(display, XK_Num_Lock);
        const auto add = [this](std::array<std::vector<KeyCode>, key_count>& table, Key key, KeySym sym) {
            const KeyCode code = XKeysymToKeycode(display, sym);
            // Zero means that the keyboard has no key for this symbol. A key may collect several
            // codes, as Enter does from Return and the keypad's Enter.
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
        add(always, Key::Shift, XK_Shift_L);
        add(always, Key::Shift, XK_Shift_R);
        // On a usual keypad one keycode carries both the arrow and the digit, so it lands in this
        // table under Down and in the next under Keypad2.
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

    // A poll asks for twenty keys within microseconds: a round trip each was
    // most of the program's idle time. An answer at most 1 ms old stands for a
    // fresh one; a key that changes within it is seen by the next poll, 30 ms
    // on, like one that changes just after the poll.
    static constexpr std::chrono::microseconds still_fresh{1000};
    // One bit per keycode, 256 in all; mutable because the const queries refresh it.
    mutable char keys[32] = {};
    mutable std::chrono::steady_clock::time_point keys_asked{};
    mutable bool keys_known = false;
    mutable bool num_lock_on_now = false;
    mutable std::chrono::steady_clock::time_point num_lock_asked{};
    mutable bool num_lock_known = false;

    // The flag covers the first query, when the time is still the clock's epoch and says nothing
    // about an answer. An answer 999 microseconds old is used again, one of 1000 is not.
    static bool fresh(bool known, std::chrono::steady_clock::time_point asked,
                      std::chrono::steady_clock::time_point now)
    {
        return known && now - asked < still_fresh;
    }

    bool num_lock() const
    {
        const auto now = std::chrono::steady_clock::now();
        if (!fresh(num_lock_known, num_lock_asked, now)) {
            XkbStateRec state{};
            // A failed request counts as Num Lock off, and is cached like any other answer.
            num_lock_on_now =
                XkbGetState(display, XkbUseCoreKbd, &state) == Success && (state.mods & num_lock_mask) != 0;
            num_lock_asked = now;
            num_lock_known = true;
        }
        return num_lock_on_now;
    }

    bool down(Key key) const
    {
        const auto now = std::chrono::steady_clock::now();
        if (!fresh(keys_known, keys_asked, now)) {
            XQueryKeymap(display, keys);
            // The time was taken before the request, so the round trip counts towards the answer's
            // age.
            keys_asked = now;
            keys_known = true;
        }
        const auto any_down = [this](const std::vector<KeyCode>& codes) {
            // The high bits of the code pick the byte and the low three the bit: code 38 is bit 6
            // of byte 4.
            for (const KeyCode code : codes)
                if ((keys[code >> 3] >> (code & 7)) & 1)
                    return true;
            return false;
        };
        const std::size_t i = index_of(key);
        if (any_down(always[i]))
            return true;
        // Num Lock matters only while one of the key's keypad codes is down.
        if (!any_down(num_lock_off[i]) && !any_down(num_lock_on[i]))
            return false;
        const bool on = num_lock();
        // With keypad 8 down and Num Lock on, Up finds its num_lock_on list empty and is false,
        // while Keypad8 is true.
        return any_down(on ? num_lock_on[i] : num_lock_off[i]);
    }
};

// The application object must exist already, as its native interface is asked for the display.
// Wherever a step gives none, server_ stays null and the recorded events answer.
KeyState::KeyState(bool prefer_server)
{
    if (!prefer_server || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (Display* display = x11->display())
            server_ = std::make_unique<ServerKeymap>(display);
}

}  // namespace platform

#else

namespace platform {

// Completes the type so that the members below compile; this build's constructor leaves server_
// null, so down() here is not reached.
struct KeyState::ServerKeymap {
    bool down(Key) const { return false; }
};

KeyState::KeyState(bool) {}

}  // namespace platform

#endif

namespace platform {

// Defined here because destroying the unique_ptr needs the complete ServerKeymap, which the header
// only declares.
KeyState::~KeyState() = default;

bool KeyState::down(Key key) const
{
    if (server_)
        return server_->down(key);
    return held_[index_of(key)];
}

}  // namespace platform
