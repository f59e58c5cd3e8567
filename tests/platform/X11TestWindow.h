#pragma once

#include "platform/x11/X11Connection.h"

#include <QByteArray>
#include <QStringList>

namespace tarnwell::testing {

// Runs xdotool on the test's display and waits for it (a few seconds at most); true when it succeeded.
bool runXdotool(const QStringList& arguments);

// A top-level window of its own X client with the properties an application sets on its windows, mapped through
// the window manager while the object lives.
class X11TestWindow {
public:
    struct Properties {
        QByteArray instance; // WM_CLASS, left out when both parts are empty
        QByteArray windowClass;
        QByteArray applicationId; // _GTK_APPLICATION_ID, left out when empty
        bool withPid = false;     // _NET_WM_PID of this process
        QByteArray title;         // WM_NAME and _NET_WM_NAME
    };

    explicit X11TestWindow(const Properties& properties);

    xcb_window_t id() const { return window_; }
    // Makes the window manager focus the window, and waits until it is the active window.
    bool activate() const;
    // Writes the root's _NET_ACTIVE_WINDOW as the window manager does, e.g. none when focus goes to no window.
    static void announceActiveWindow(xcb_window_t window);
    // True once an EWMH window manager runs on the display.
    static bool windowManagerIsRunning();

private:
    void setProperty(const char* name, const char* type, const QByteArray& value, uint8_t format = 8);

    std::unique_ptr<X11Connection> connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

} // namespace tarnwell::testing
