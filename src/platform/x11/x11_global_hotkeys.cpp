#include "platform/x11/x11_global_hotkeys.h"

#include <QtGui/qguiapplication_platform.h>
#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace kv {
namespace {

// Shift, Lock, Control and Mod1..Mod5; the rest of a key event's state is buttons and group.
constexpr std::uint16_t kKeyboardModifiers = 0xff;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* p) const { xcb_key_symbols_free(p); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

std::vector<std::uint8_t> KeycodesFor(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    std::vector<std::uint8_t> result;
    XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    for (const xcb_keycode_t* code = codes.get(); code != nullptr && *code != XCB_NO_SYMBOL;
         ++code) {
        if (std::find(result.begin(), result.end(), *code) == result.end()) {
            result.push_back(*code);
        }
    }
    return result;
}

// Which of the eight modifier bits carry Alt, Win and NumLock depends on the server's
// modifier mapping; Shift, Lock and Control are fixed.
struct ModifierMasks {
    std::uint16_t alt = XCB_MOD_MASK_1;
    std::uint16_t win = XCB_MOD_MASK_4;
    std::uint16_t numLock = XCB_MOD_MASK_2;
};

ModifierMasks ReadModifierMasks(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    ModifierMasks masks;
    XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!reply) {
        return masks;
    }
    const xcb_keycode_t* mapped = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    auto maskHolding = [&](std::initializer_list<xcb_keysym_t> keysyms, std::uint16_t fallback) {
        std::vector<std::uint8_t> wanted;
        for (xcb_keysym_t keysym : keysyms) {
            for (std::uint8_t code : KeycodesFor(symbols, keysym)) {
                wanted.push_back(code);
            }
        }
        // Modifiers 3..7 are Mod1..Mod5; Shift, Lock and Control never stand in for these.
        for (int modifier = 3; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = mapped[modifier * perModifier + i];
                if (code != 0 && std::find(wanted.begin(), wanted.end(), code) != wanted.end()) {
                    return static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
        return fallback;
    };
    masks.alt = maskHolding({XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R}, XCB_MOD_MASK_1);
    masks.win = maskHolding({XK_Super_L, XK_Super_R}, XCB_MOD_MASK_4);
    masks.numLock = maskHolding({XK_Num_Lock}, XCB_MOD_MASK_2);
    return masks;
}

xcb_window_t FindRoot(xcb_connection_t* connection) {
    char* host = nullptr;
    int display = 0;
    int screenNumber = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0) {
        screenNumber = 0;
    }
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    xcb_window_t first = it.rem > 0 ? it.data->root : 0;
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screenNumber) {
            return it.data->root;
        }
    }
    return first;
}

}  // namespace

X11GlobalHotkeys::X11GlobalHotkeys(QObject* parent) : GlobalHotkeys(parent) {
    auto* guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (guiApp == nullptr) {
        return;
    }
    if (auto* x11 = guiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        connection_ = x11->connection();
    }
    if (connection_ != nullptr) {
        root_ = FindRoot(connection_);
        if (root_ == 0) {
            connection_ = nullptr;
            return;
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

X11GlobalHotkeys::~X11GlobalHotkeys() {
    // Without the application its connection is gone, and with it every grab it held.
    if (connection_ == nullptr || QCoreApplication::instance() == nullptr) {
        return;
    }
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Registration& registration : registrations_) {
        UngrabKeys(registration);
    }
    xcb_flush(connection_);
}

std::uint32_t X11GlobalHotkeys::KeysymForVirtualKey(int virtualKey) {
    if (virtualKey >= '0' && virtualKey <= '9') {
        return XK_0 + static_cast<std::uint32_t>(virtualKey - '0');
    }
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return XK_a + static_cast<std::uint32_t>(virtualKey - 'A');
    }
    if (virtualKey >= 112 && virtualKey <= 123) {
        return XK_F1 + static_cast<std::uint32_t>(virtualKey - 112);
    }
    switch (virtualKey) {
        case 33:
            return XK_Prior;
        case 34:
            return XK_Next;
        case 35:
            return XK_End;
        case 36:
            return XK_Home;
        case 45:
            return XK_Insert;
        default:
            return 0;
    }
}

bool X11GlobalHotkeys::Grab(int id, int modifiers, int virtualKey) {
    if (connection_ == nullptr || (modifiers & ~kAllModifiers) != 0) {
        return false;
    }
    const std::uint32_t keysym = KeysymForVirtualKey(virtualKey);
    if (keysym == 0) {
        return false;
    }
    const bool idTaken = std::any_of(registrations_.begin(), registrations_.end(),
                                     [id](const Registration& r) { return r.id == id; });
    if (idTaken) {
        return false;
    }

    KeySymbols symbols(xcb_key_symbols_alloc(connection_));
    if (!symbols) {
        return false;
    }
    Registration registration;
    registration.id = id;
    registration.keycodes = KeycodesFor(symbols.get(), keysym);
    if (registration.keycodes.empty()) {
        return false;
    }
    const ModifierMasks masks = ReadModifierMasks(connection_, symbols.get());
    if (modifiers & kAlt) registration.modifierMask |= masks.alt;
    if (modifiers & kControl) registration.modifierMask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kShift) registration.modifierMask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kWin) registration.modifierMask |= masks.win;
    registration.lockMask = static_cast<std::uint16_t>(masks.numLock | XCB_MOD_MASK_LOCK);
    if ((registration.modifierMask & registration.lockMask) != 0) {
        return false;  // a modifier sharing a bit with NumLock could never be told apart
    }

    // The same combination under another ID of ours: X would not object, but two IDs on one
    // grab could not be told apart, and ungrabbing one would silently drop the other.
    for (const Registration& other : registrations_) {
        if (other.modifierMask == registration.modifierMask &&
            std::any_of(other.keycodes.begin(), other.keycodes.end(), [&](std::uint8_t code) {
                return std::find(registration.keycodes.begin(), registration.keycodes.end(),
                                 code) != registration.keycodes.end();
            })) {
            return false;
        }
    }

    // Grabs are per exact modifier state, so each combination of the lock keys needs its own.
    const std::array<std::uint16_t, 4> lockVariants = {
        0, masks.numLock, XCB_MOD_MASK_LOCK,
        static_cast<std::uint16_t>(masks.numLock | XCB_MOD_MASK_LOCK)};
    struct Pending {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        xcb_void_cookie_t cookie;
    };
    std::vector<Pending> pending;
    for (std::uint8_t keycode : registration.keycodes) {
        for (std::uint16_t lock : lockVariants) {
            const auto state = static_cast<std::uint16_t>(registration.modifierMask | lock);
            pending.push_back({keycode, state,
                               xcb_grab_key_checked(connection_, 1, root_, state, keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
        }
    }
    bool allGranted = true;
    std::vector<const Pending*> granted;
    for (const Pending& request : pending) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, request.cookie));
        if (error) {
            // BadAccess (10): another client holds this variant. Any other error means the
            // server would not take the key either.
            allGranted = false;
        } else {
            granted.push_back(&request);
        }
    }
    if (!allGranted) {
        for (const Pending* request : granted) {
            XcbReply<xcb_generic_error_t> ignored(xcb_request_check(
                connection_,
                xcb_ungrab_key_checked(connection_, request->keycode, root_, request->modifiers)));
        }
        xcb_flush(connection_);
        return false;
    }
    registrations_.push_back(std::move(registration));
    return true;
}

bool X11GlobalHotkeys::Ungrab(int id) {
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [id](const Registration& r) { return r.id == id; });
    if (it == registrations_.end() || connection_ == nullptr) {
        return false;
    }
    UngrabKeys(*it);
    registrations_.erase(it);
    xcb_flush(connection_);
    return true;
}

void X11GlobalHotkeys::UngrabKeys(const Registration& registration) {
    const std::array<std::uint16_t, 4> lockVariants = {
        0, static_cast<std::uint16_t>(registration.lockMask & ~XCB_MOD_MASK_LOCK),
        XCB_MOD_MASK_LOCK, registration.lockMask};
    for (std::uint8_t keycode : registration.keycodes) {
        for (std::uint16_t lock : lockVariants) {
            // Checked, so a refusal does not surface as a stray error in Qt's event stream.
            XcbReply<xcb_generic_error_t> ignored(xcb_request_check(
                connection_, xcb_ungrab_key_checked(
                                 connection_, keycode, root_,
                                 static_cast<std::uint16_t>(registration.modifierMask | lock))));
        }
    }
}

bool X11GlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    // Press and release events share one layout.
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->event != root_) {
        return false;
    }
    for (const Registration& registration : registrations_) {
        const auto state =
            static_cast<std::uint16_t>(key->state & kKeyboardModifiers & ~registration.lockMask);
        if (state != registration.modifierMask ||
            std::find(registration.keycodes.begin(), registration.keycodes.end(), key->detail) ==
                registration.keycodes.end()) {
            continue;
        }
        if (type == XCB_KEY_PRESS) {
            // Delivered from the event loop rather than from inside Qt's event dispatch, so a
            // handler may grab, ungrab or open windows freely.
            const int id = registration.id;
            QMetaObject::invokeMethod(
                this, [this, id] { emit Pressed(id); }, Qt::QueuedConnection);
        }
        // Not consumed: Qt takes the key's timestamp as the time of the last user action, and
        // the window manager honours the search window's activation only with that time. The
        // root window has no Qt window, so the key goes nowhere else.
        return false;
    }
    return false;
}

}  // namespace kv
