#pragma once

#include <QProcess>

#include <xcb/xcb.h>

namespace tarnwell::testing {

// A process of its own showing one window of an application (WM_CLASS and _NET_WM_PID set), so a test can close the
// window and end the process separately. The process ends with the object.
class X11WindowProcess {
public:
    X11WindowProcess(const QByteArray& instance, const QByteArray& windowClass);
    ~X11WindowProcess();

    // The window, none when the process could not show it.
    xcb_window_t id() const { return window_; }
    // Destroys the window while the process runs on; true once the window manager no longer lists it.
    bool closeWindow();
    // Ends the process and waits until it is gone; its windows close with it.
    bool quit();
    // True once the window manager no longer lists the window.
    bool waitUntilUnlisted() const;

private:
    bool readLine(QByteArray& line);

    QProcess process_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

} // namespace tarnwell::testing
