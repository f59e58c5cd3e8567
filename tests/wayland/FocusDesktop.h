#pragma once

#include "platform/linux/LinuxDesktop.h"
#include "tracking/services/NotificationCenter.h"

#include <QString>

#include <memory>

namespace tarnwell::testing {

// A real desktop whose windows a test opens, focuses and closes, with the adapters made for it: the same test runs on
// each desktop the application supports, one executable per desktop.
class FocusDesktop {
public:
    virtual ~FocusDesktop() = default;

    // The desktop's adapters as the application makes them, its workspace posting to `center`.
    virtual std::unique_ptr<LinuxDesktop> adapters(NotificationCenter& center) = 0;
    // Opens a window whose application is known by `appId` (on X11, its application id and WM_CLASS; on Wayland,
    // its app id) and waits until it is shown. Windows are numbered from 0 in the order they were opened.
    virtual bool open(const QString& appId) = 0;
    // Focuses the window and returns once the desktop has made it the active one.
    virtual bool focus(int window) = 0;
    virtual bool focusNoWindow() = 0;
    // Closes the window; the desktop moves focus as it does when a user closes one.
    virtual bool close(int window) = 0;
};

// The desktop the executable was built for.
std::unique_ptr<FocusDesktop> makeFocusDesktop();

} // namespace tarnwell::testing
