#pragma once

#include "platform/global_hotkeys.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace kv {

// Global hotkeys as passive key grabs on the X11 root window, on the application's own xcb
// connection. Key presses come back through Qt's native event filter. Off X11 (Wayland,
// offscreen) every Grab fails.
class X11GlobalHotkeys : public GlobalHotkeys, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11GlobalHotkeys(QObject* parent = nullptr);
    ~X11GlobalHotkeys() override;
    X11GlobalHotkeys(const X11GlobalHotkeys&) = delete;
    X11GlobalHotkeys& operator=(const X11GlobalHotkeys&) = delete;

    [[nodiscard]] bool Grab(int id, int modifiers, int virtualKey) override;
    [[nodiscard]] bool Ungrab(int id) override;
    HotkeyMechanism Mechanism() const override { return HotkeyMechanism::kX11Grab; }

    // Whether the application talks to an X server at all.
    bool IsAvailable() const { return connection_ != nullptr; }

    // The keysym a virtual-key code stands for; 0 for codes without one.
    static std::uint32_t KeysymForVirtualKey(int virtualKey);

private:
    struct Registration {
        int id = 0;
        std::vector<std::uint8_t> keycodes;
        std::uint16_t modifierMask = 0;
        // NumLock and CapsLock: their state must not matter when matching a press.
        std::uint16_t lockMask = 0;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void UngrabKeys(const Registration& registration);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::vector<Registration> registrations_;
};

}  // namespace kv
