#include "platform/wayland/WaylandConnection.h"

#include <wayland-client-protocol.h>

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnwell {

std::unique_ptr<WaylandConnection> WaylandConnection::open() {
    // Without WAYLAND_DISPLAY libwayland would try "wayland-0", which in an X11 session may be a nested compositor
    // that is not the user's desktop.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    if (wl_display_roundtrip(display) < 0)
        return nullptr;
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
    static const wl_registry_listener listener{
        .global =
            [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
                static_cast<WaylandConnection*>(data)->globals_.push_back({name, interface, version});
            },
        .global_remove =
            [](void* data, wl_registry*, uint32_t name) {
                std::erase_if(static_cast<WaylandConnection*>(data)->globals_,
                              [name](const Global& global) { return global.name == name; });
            },
    };
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

WaylandConnection::~WaylandConnection() {
    notifier_.reset();
    wl_registry_destroy(registry_);
    for (wl_event_queue* queue : queues_)
        wl_event_queue_destroy(queue);
    wl_display_disconnect(display_);
}

const WaylandConnection::Global* WaylandConnection::find(const wl_interface& interface) const {
    const auto global = std::ranges::find(globals_, QByteArray(interface.name), &Global::interface);
    return global != globals_.end() ? &*global : nullptr;
}

bool WaylandConnection::offers(const wl_interface& interface) const {
    return find(interface) != nullptr;
}

void* WaylandConnection::bind(const wl_interface& interface, uint32_t version) const {
    const Global* global = find(interface);
    if (!global)
        return nullptr;
    return wl_registry_bind(registry_, global->name, &interface, std::min(version, global->version));
}

void WaylandConnection::flush() {
    // A full socket (EAGAIN) keeps the rest for the next flush.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        stopOnError();
}

void WaylandConnection::readEvents() {
    // Events already read (by a round trip, or by the reader of a queue) must be handled before the socket may be
    // read again.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0)
            return stopOnError();
    // Reads without blocking: with nothing to read it reads nothing.
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0)
        return stopOnError();
    for (wl_event_queue* queue : queues_)
        if (wl_display_dispatch_queue_pending(display_, queue) < 0)
            return stopOnError();
    flush();
}

wl_event_queue* WaylandConnection::createQueue() {
    queues_.push_back(wl_display_create_queue(display_));
    return queues_.back();
}

void WaylandConnection::readEvents(wl_event_queue* queue) {
    while (wl_display_prepare_read_queue(display_, queue) != 0)
        if (wl_display_dispatch_queue_pending(display_, queue) < 0)
            return stopOnError();
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_queue_pending(display_, queue) < 0)
        return stopOnError();
    flush();
    // The socket has been read, so its notifier will not tell of what came for the other objects.
    const bool othersWait = hasPendingEvents(nullptr) || std::ranges::any_of(queues_, [this, queue](wl_event_queue* other) {
                                return other != queue && hasPendingEvents(other);
                            });
    if (othersWait)
        QMetaObject::invokeMethod(notifier_.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

bool WaylandConnection::hasPendingEvents(wl_event_queue* queue) const {
    const int prepared = queue ? wl_display_prepare_read_queue(display_, queue) : wl_display_prepare_read(display_);
    if (prepared != 0)
        return true;
    wl_display_cancel_read(display_);
    return false;
}

void WaylandConnection::roundTrip() {
    if (wl_display_roundtrip(display_) < 0)
        stopOnError();
}

// A compositor that has gone (or closed the connection for a protocol error) leaves the socket readable for good:
// stop listening instead of spinning. Requests made on a failed connection are dropped by libwayland.
void WaylandConnection::stopOnError() {
    if (!notifier_->isEnabled())
        return;
    notifier_->setEnabled(false);
    qInfo("The Wayland connection failed (%s): no further desktop changes are seen.",
          std::strerror(wl_display_get_error(display_)));
}

} // namespace tarnwell
