/*
 * Wraps one xcb connection for the X11 adapters. `open` refuses in a Wayland session, connects to
 * the default display and takes the root of the screen xcb reports. Synchronous helpers send a
 * request and block on its reply. `setEventHandler` wires two paths into the Qt event loop, both
 * ending in `dispatch`: a socket notifier for bytes the server sends, and an about-to-block hook
 * for events xcb buffered while waiting for replies. The destructor removes both hooks before
 * disconnecting.
 */
#include "platform/x11/X11Connection.h"

#include "platform/x11/X11Properties.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tarnwell {
namespace {

bool isWaylandSession() {
    // Either sign is enough, so no X display is tried while a Wayland one is advertised.
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
    if (isWaylandSession()) {
        // `call_once` logs the message once per process, however many adapters try to open a
        // connection.
        static std::once_flag logged;
        std::call_once(logged, [] {
            qInfo("Wayland session: the X11 adapters stay unused, so there is no frontmost application, no idle "
                  "time and no input monitor.");
        });
        return nullptr;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // `xcb_connect` returns an object even when it fails, so the error is checked and the object
    // is still disconnected to free it.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Advances to the screen that DISPLAY names: screenNumber 1 takes the second root.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screens.data->root));
}

X11Connection::X11Connection(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}

X11Connection::~X11Connection() {
    // Both the hook and the notifier call `dispatch` on `connection_`, so they go before
    // `xcb_disconnect`.
    QObject::disconnect(beforeSleep_);
    notifier_.reset();
    xcb_disconnect(connection_);
}

xcb_atom_t X11Connection::atom(const char* name) const {
    const auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
    // No reply gives XCB_ATOM_NONE.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray X11Connection::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
    // 64 KiB of 32-bit units is far more than any property read here holds.
    const auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, 16384);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
    return reply ? X11Properties::replyValue(*reply, type) : QByteArray();
}

void X11Connection::setEventHandler(std::function<void(const xcb_generic_event_t& event)> handler) {
    handler_ = std::move(handler);
    // The notifier fires only when new bytes reach the socket; `xcb_poll_for_event` then reads
    // them and drains every complete event.
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatch(&xcb_poll_for_event); });
    // A reply read by a synchronous request may bring events along; the socket then stays quiet about them.
    beforeSleep_ = QObject::connect(QAbstractEventDispatcher::instance(QThread::currentThread()),
                                    &QAbstractEventDispatcher::aboutToBlock, [this] {
                                        dispatch(&xcb_poll_for_queued_event);
                                        // Sends the requests made during this turn before the
                                        // thread blocks, so they do not wait for the next wake-up.
                                        xcb_flush(connection_);
                                    });
}

void X11Connection::sync() {
    // GetInputFocus is a cheap round trip: its reply arrives only after the server has handled
    // every earlier request, so the events sent before it are then in xcb's queue.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // Without a handler, the queued events wait for the first drain after `setEventHandler`.
    if (handler_)
        dispatch(&xcb_poll_for_queued_event);
}

void X11Connection::dispatch(xcb_generic_event_t* (*next)(xcb_connection_t*)) {
    while (xcb_generic_event_t* event = next(connection_)) {
        // Each event is freed once the handler returns, so the handler must not keep the reference
        // it is given.
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        handler_(*event);
    }
    // A lost server leaves the socket readable for good: stop listening instead of spinning.
    if (xcb_connection_has_error(connection_) && notifier_)
        notifier_->setEnabled(false);
}

} // namespace tarnwell
