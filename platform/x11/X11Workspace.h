#pragma once

#include "platform/linux/ApplicationProcesses.h"
#include "platform/linux/FrontmostProcess.h"
#include "platform/linux/LiveDesktopEntryIndex.h"
#include "platform/x11/X11Connection.h"
#include "tracking/services/NotificationCenter.h"
#include "tracking/services/WorkspaceProtocol.h"

#include <map>

namespace tarnwell {

// The workspace of an X11 desktop with an EWMH window manager, on the main thread: the frontmost application is the
// application of `_NET_ACTIVE_WINDOW`, and an application terminates when the last local process that showed one of
// its windows exits; a window closing is no termination, since players and messengers keep running without one.
// The root properties and each managed window's identity properties are watched, not polled, so a WM_CLASS set
// after the window appeared is followed, and every window is named again when the installed applications change, so
// a window that opened before its entry was read takes its entry's name. A window's application is known by its
// desktop entry or its WM_CLASS, never by its title, which can carry the name of a page or a document. Without an X
// display (a pure Wayland session) there is no frontmost application and nothing is posted.
class X11Workspace final : public WorkspaceProtocol {
public:
    explicit X11Workspace(NotificationCenter& notificationCenter);

    std::optional<RunningApplication> frontmostApplication() const override { return frontmost_; }
    // The local process of the active window, for the browser queries on worker threads.
    std::shared_ptr<const FrontmostProcess> frontmostProcess() const { return frontmostProcess_; }

private:
    // A managed window, with the application it shows now and its local process (0 when unknown).
    struct Client {
        RunningApplication application;
        qint64 pid = 0;
    };
    void handle(const xcb_generic_event_t& event);
    void activeWindowChanged();
    void clientListChanged();
    void identityChanged(xcb_window_t window);
    void desktopEntriesChanged();
    void follow(xcb_window_t window);
    void windowsGone(qint64 pid);
    std::vector<xcb_window_t> clientList() const;
    xcb_window_t activeWindow() const;
    RunningApplication applicationOf(xcb_window_t window) const;
    qint64 localPidOf(xcb_window_t window) const;
    void noteFrontmostProcess();

    NotificationCenter& notificationCenter_;
    std::unique_ptr<X11Connection> connection_;
    LiveDesktopEntryIndex desktopEntries_;
    xcb_atom_t activeWindowAtom_ = XCB_ATOM_NONE;
    xcb_atom_t clientListAtom_ = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationIdAtom_ = XCB_ATOM_NONE;
    xcb_atom_t utf8StringAtom_ = XCB_ATOM_NONE;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    QByteArray hostName_;
    std::map<xcb_window_t, Client> clients_;
    // The local processes that showed windows, followed until they exit.
    ApplicationProcesses processes_;
    // The window that has focus now; none while focus is on no window.
    xcb_window_t activeWindow_ = XCB_WINDOW_NONE;
    // Stays with the last active window's application while focus is on no window (the desktop, a closing window).
    std::optional<RunningApplication> frontmost_;
    std::shared_ptr<FrontmostProcess> frontmostProcess_ = std::make_shared<FrontmostProcess>();
};

} // namespace tarnwell
