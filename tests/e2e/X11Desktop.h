#pragma once

#include "platform/x11/X11Connection.h"

#include <QList>
#include <QRect>

#include <memory>
#include <optional>

namespace tarnwell::testing {

// What a test reads of the X display through a connection of its own: whether a tray host runs, the icon embedded in
// it, and which process's windows the window manager lists and has activated. Test thread only.
class X11Desktop {
public:
    X11Desktop();

    // False without a display; every other call needs one.
    bool isOpen() const { return connection_ != nullptr; }

    // True while a tray host owns the screen's system tray selection (what QSystemTrayIcon looks for).
    bool hasSystemTray() const;
    // The screen bounds of the one XEmbed client window inside the top-level window of the process `hostPid` (a tray
    // host); none while there is none, and none when there are several.
    std::optional<QRect> embeddedIcon(qint64 hostPid) const;
    // The windows of process `pid` (by _NET_WM_PID) that the window manager lists as mapped clients.
    QList<xcb_window_t> listedWindows(qint64 pid) const;
    // The process whose window is the active one; 0 when no window is active or it names no process.
    qint64 activeWindowPid() const;
    // Where the active window is on the screen, as the server has it; empty when no window is active.
    QRect activeWindowBounds() const;

private:
    QList<xcb_window_t> clientList() const;
    xcb_window_t activeWindow() const;
    qint64 pidOf(xcb_window_t window) const;
    void collectEmbedded(xcb_window_t window, QList<xcb_window_t>& found) const;
    QRect screenBounds(xcb_window_t window) const;

    std::unique_ptr<X11Connection> connection_;
};

} // namespace tarnwell::testing
