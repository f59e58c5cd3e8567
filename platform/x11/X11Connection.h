#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <functional>
#include <memory>

namespace tarnwell {

// One client connection to the X server named by DISPLAY, with the first screen's root window. Its events reach the
// handler on the main thread through the Qt event loop: a socket notifier wakes it when the server writes, and the
// loop drains what xcb already read while waiting for a reply before it goes to sleep.
class X11Connection {
public:
    // None when no X server answers (no DISPLAY), and always in a Wayland session (`XDG_SESSION_TYPE` "wayland" or
    // `WAYLAND_DISPLAY` set): Xwayland there sees only the X11 programs, so the active window would stick on the
    // last of them and the input to native Wayland programs would go unseen. The first refusal is logged.
    static std::unique_ptr<X11Connection> open();

    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection();

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const char* name) const;

    // The property's bytes, empty when the window or the property is missing or has another type.
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;

    // Starts delivering events; a connection has one handler.
    void setEventHandler(std::function<void(const xcb_generic_event_t& event)> handler);
    // Waits for the server to handle every request sent so far, then hands the handler each event that came before
    // its answer: what happened on the server before the call has been seen when it returns.
    void sync();

private:
    X11Connection(xcb_connection_t* connection, xcb_window_t root);
    void dispatch(xcb_generic_event_t* (*next)(xcb_connection_t*));

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::function<void(const xcb_generic_event_t&)> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QMetaObject::Connection beforeSleep_;
};

} // namespace tarnwell
