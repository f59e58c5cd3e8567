#pragma once

#include "platform/x11/DesktopEntryIndex.h"
#include "platform/x11/X11Connection.h"
#include "tracking/services/NotificationCenter.h"
#include "tracking/services/WorkspaceProtocol.h"

#include <map>

namespace tarnwell {

// The workspace of an X11 desktop with an EWMH window manager: the frontmost application is the application of
// `_NET_ACTIVE_WINDOW`, and an application terminates when its last window leaves `_NET_CLIENT_LIST`. Both root
// properties are watched, not polled. A window's application is known by its desktop entry or its WM_CLASS, never
// by its title, which can carry the name of a page or a document. Without an X display (a pure Wayland session)
// there is no frontmost application and nothing is posted.
class X11Workspace final : public WorkspaceProtocol {
public:
    explicit X11Workspace(NotificationCenter& notificationCenter = NotificationCenter::workspace());

    std::optional<RunningApplication> frontmostApplication() const override { return frontmost_; }

private:
    void handle(const xcb_generic_event_t& event);
    void activeWindowChanged();
    void clientListChanged();
    std::vector<xcb_window_t> clientList() const;
    RunningApplication applicationOf(xcb_window_t window) const;
    QString executableOf(xcb_window_t window) const;
    void post(const QString& name, const RunningApplication& application);

    NotificationCenter& notificationCenter_;
    std::unique_ptr<X11Connection> connection_;
    DesktopEntryIndex desktopEntries_;
    xcb_atom_t activeWindowAtom_ = XCB_ATOM_NONE;
    xcb_atom_t clientListAtom_ = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationIdAtom_ = XCB_ATOM_NONE;
    xcb_atom_t utf8StringAtom_ = XCB_ATOM_NONE;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    // The managed windows and the application each belongs to, known while the window can still be asked.
    std::map<xcb_window_t, RunningApplication> clients_;
    // Stays with the last active window's application while focus is on no window (the desktop, a closing window).
    std::optional<RunningApplication> frontmost_;
};

} // namespace tarnwell
