/*
 * Reads the X display through EWMH properties and XCB requests. _NET_CLIENT_LIST and
 * _NET_ACTIVE_WINDOW on the root window give windows, and _NET_WM_PID ties a window to a process.
 * A recursive tree walk finds XEmbed clients below a tray host's windows. Geometry plus a
 * translation to root coordinates gives a window's place on screen. XCB replies are malloc'd and
 * owned by ReplyPointer, so free runs when they go out of scope.
 */
#include "tests/e2e/X11Desktop.h"

#include <cstdlib>
#include <cstring>

namespace tarnwell::testing {

namespace {

// XCB hands out replies allocated with malloc; this pointer releases them with std::free.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> own(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

QList<xcb_window_t> windowsIn(const QByteArray& property) {
    // The count is bytes divided by 4 (the size of a window ID), dropping a partial trailing
    // entry; e.g. 10 bytes give 2 windows.
    QList<xcb_window_t> windows(property.size() / qsizetype(sizeof(xcb_window_t)));
    // An empty list has no storage to copy into, and memcpy takes none.
    if (!windows.isEmpty())
        std::memcpy(windows.data(), property.constData(), windows.size() * sizeof(xcb_window_t));
    return windows;
}

} // namespace

X11Desktop::X11Desktop() : connection_(X11Connection::open()) {}

bool X11Desktop::hasSystemTray() const {
    xcb_connection_t* const c = connection_->get();
    // The selection of the first screen, the one the X11 connection uses.
    const auto owner = own(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, connection_->atom("_NET_SYSTEM_TRAY_S0")), nullptr));
    // A failed request (null reply) and an unowned selection both count as no tray.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

std::optional<QRect> X11Desktop::embeddedIcon(qint64 hostPid) const {
    QList<xcb_window_t> embedded;
    // Embedded clients are gathered below every listed window of the host process, so a count
    // above one can span several of its windows.
    for (const xcb_window_t window : clientList())
        if (pidOf(window) == hostPid)
            collectEmbedded(window, embedded);
    // Zero or several embedded clients both give nullopt.
    if (embedded.size() != 1)
        return std::nullopt;
    return screenBounds(embedded.constFirst());
}

QList<xcb_window_t> X11Desktop::listedWindows(qint64 pid) const {
    QList<xcb_window_t> windows;
    for (const xcb_window_t window : clientList())
        if (pidOf(window) == pid)
            windows.append(window);
    return windows;
}

qint64 X11Desktop::activeWindowPid() const {
    const xcb_window_t active = activeWindow();
    return active == XCB_WINDOW_NONE ? 0 : pidOf(active);
}

QRect X11Desktop::activeWindowBounds() const {
    const xcb_window_t active = activeWindow();
    return active == XCB_WINDOW_NONE ? QRect() : screenBounds(active);
}

xcb_window_t X11Desktop::activeWindow() const {
    const QList<xcb_window_t> active =
        windowsIn(connection_->property(connection_->root(), connection_->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
    // Only the first entry counts; an absent or empty property gives XCB_WINDOW_NONE.
    return active.isEmpty() ? xcb_window_t(XCB_WINDOW_NONE) : active.constFirst();
}

QList<xcb_window_t> X11Desktop::clientList() const {
    return windowsIn(
        connection_->property(connection_->root(), connection_->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));
}

qint64 X11Desktop::pidOf(xcb_window_t window) const {
    const QByteArray pid = connection_->property(window, connection_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    // The property must be exactly one 32-bit CARDINAL; anything else gives 0, the same value as a
    // window without a PID.
    if (pid.size() != sizeof(uint32_t))
        return 0;
    uint32_t value = 0;
    std::memcpy(&value, pid.constData(), sizeof value);
    return value;
}

// An XEmbed client announces itself with _XEMBED_INFO; the host's own windows (its sockets) carry none.
void X11Desktop::collectEmbedded(xcb_window_t window, QList<xcb_window_t>& found) const {
    xcb_connection_t* const c = connection_->get();
    // If the window is gone, the query fails and nothing is collected below it.
    const auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return;
    const xcb_window_t* const children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        // _XEMBED_INFO is used both as the property's name and its type.
        const xcb_atom_t info = connection_->atom("_XEMBED_INFO");
        // The walk descends only into children without _XEMBED_INFO, so an embedded client's own
        // subwindows are never counted.
        if (!connection_->property(children[i], info, info).isEmpty())
            found.append(children[i]);
        else
            collectEmbedded(children[i], found);
    }
}

QRect X11Desktop::screenBounds(xcb_window_t window) const {
    xcb_connection_t* const c = connection_->get();
    const auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // Geometry's x and y are relative to the parent; translating the window's (0,0) to the root
    // gives its absolute origin.
    const auto origin = own(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, connection_->root(), 0, 0), nullptr));
    // If either request fails, for instance because the window has vanished, an empty rectangle is
    // returned.
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

} // namespace tarnwell::testing
