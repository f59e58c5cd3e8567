#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <vector>

// The values of the window properties the workspace reads, from the bytes of their GetProperty replies. Any client
// of the display can set a property to any bytes, so each reading takes whatever it is given.
namespace tarnwell::X11Properties {

// The value a GetProperty reply carries when it has the asked type; empty when it has another type or its value
// count reaches past the reply's own length.
QByteArray replyValue(const xcb_get_property_reply_t& reply, xcb_atom_t type);

// _NET_CLIENT_LIST: the windows in the order listed; an incomplete last window is dropped.
std::vector<xcb_window_t> windows(const QByteArray& value);
// _NET_ACTIVE_WINDOW: the first window, XCB_WINDOW_NONE when there is none.
xcb_window_t firstWindow(const QByteArray& value);
// _NET_WM_PID: the first CARDINAL, 0 when there is none.
quint32 firstCardinal(const QByteArray& value);

// WM_CLASS: two Latin-1 strings, each ended by a zero byte; a missing part is empty.
struct WmClass {
    QString instance;
    QString windowClass;
};
WmClass wmClass(const QByteArray& value);

// A UTF8_STRING property such as _GTK_APPLICATION_ID.
QString utf8String(const QByteArray& value);

// A host's own name in lower case, without its domain: clients write WM_CLIENT_MACHINE with or without one.
QByteArray hostLabel(const QByteArray& hostName);
// Whether WM_CLIENT_MACHINE (zero bytes at its end ignored) names the host whose label is `localHostLabel`; a
// window that names no machine counts as local.
bool isLocalMachine(const QByteArray& clientMachine, const QByteArray& localHostLabel);

} // namespace tarnwell::X11Properties
