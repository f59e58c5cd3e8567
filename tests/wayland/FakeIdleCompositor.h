#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarnwell::testing {

// A stand-in compositor for the idle protocol that no compositor packaged here offers (ext-idle-notify-v1: Debian's
// sway 1.7 has only KDE's): a Wayland server on a thread of its own with a seat, ext-idle-notify-v1 and KDE's idle
// global, whose notifications go idle and resume when the test says. It checks how the adapters speak the protocol;
// how a real compositor behaves is tested on sway.
class FakeIdleCompositor {
public:
    // Listens on a new socket in XDG_RUNTIME_DIR.
    FakeIdleCompositor();
    ~FakeIdleCompositor();

    QString socketName() const { return socketName_; }
    // Sends idled, or resumed, to every notification there is. Returns at once; the events follow.
    void reportIdle();
    void reportInput();
    // The timeouts (milliseconds) of the notifications there are, oldest first.
    std::vector<uint32_t> notificationTimeouts() const;
    // How often a client bound KDE's idle global.
    int kdeIdleBinds() const;

private:
    struct Server;

    std::unique_ptr<Server> server_;
    QString socketName_;
};

} // namespace tarnwell::testing
