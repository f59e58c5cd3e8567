/*
 * On an X11 display, interns the two EWMH skip states and writes them as the window's whole
 * _NET_WM_STATE property, replacing any states set there, then flushes so the request is sent at
 * once; without an X11 native interface it returns before touching the window.
 */
#include "ui/app/TaskbarHint.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>

namespace tarnwell {

namespace {

// Interns a name, creating the atom if it does not exist yet; a failed request gives
// XCB_ATOM_NONE, and the reply that xcb allocated has to be freed.
xcb_atom_t internedAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

void keepOutOfTaskbar(QWindow& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t* connection = x11->connection();
    const std::array<xcb_atom_t, 2> states{internedAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                           internedAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // Written before the window is mapped; the window manager reads it then.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                        internedAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    xcb_flush(connection);
}

} // namespace tarnwell
