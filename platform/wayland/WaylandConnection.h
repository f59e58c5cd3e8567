#pragma once

#include <QByteArray>
#include <QSocketNotifier>

#include <wayland-client-core.h>

#include <cstdint>
#include <memory>
#include <vector>

struct wl_registry;

namespace tarnwell {

// One client connection to the Wayland compositor named by WAYLAND_DISPLAY, with the globals the compositor offers;
// a desktop's workspace and input sources share one. Its events reach the objects' listeners on the main thread
// through the Qt event loop: a socket notifier wakes it only when the compositor writes, so a quiet compositor costs
// no wake-up.
class WaylandConnection {
public:
    // None without WAYLAND_DISPLAY (an X11 session, a console) or when no compositor answers there. Learning the
    // globals takes one round trip to the compositor.
    static std::unique_ptr<WaylandConnection> open();

    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;
    // Every object made on the connection must be destroyed first.
    ~WaylandConnection();

    wl_display* display() const { return display_; }

    // Whether the compositor offers a global of the interface: a cheap question, asked of what open() learnt.
    bool offers(const wl_interface& interface) const;
    // The first global of the interface, bound at the lower of `version` and the version the compositor offers; null
    // when it offers none. The caller owns the object.
    void* bind(const wl_interface& interface, uint32_t version) const;
    template <typename Object>
    Object* bind(const wl_interface& interface, uint32_t version) const {
        return static_cast<Object*>(bind(interface, version));
    }

    // Sends the requests made so far; an object's requests otherwise wait for the next event handled.
    void flush();
    // Reads and handles the events that have arrived, without waiting for more.
    void readEvents();
    // A queue for the objects of one reader that reads their events at moments of its own (readEvents(queue)), so
    // that its reading never runs the listeners of the connection's other objects in the middle of its work. The
    // queue lives as long as the connection; an object is put on it with wl_proxy_set_queue before its first request
    // is sent, and the objects made by its requests are on it too.
    wl_event_queue* createQueue();
    // Reads the events that have arrived, without waiting for more, and handles those of the queue; the others'
    // events are handled on a later turn of the main thread.
    void readEvents(wl_event_queue* queue);
    // Waits until the compositor has handled every request sent so far, handling the events it sent before.
    void roundTrip();

private:
    struct Global {
        uint32_t name;
        QByteArray interface;
        uint32_t version;
    };

    explicit WaylandConnection(wl_display* display);
    const Global* find(const wl_interface& interface) const;
    // Whether events read already wait in the queue (the default queue for null).
    bool hasPendingEvents(wl_event_queue* queue) const;
    void stopOnError();

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    std::vector<Global> globals_;
    std::vector<wl_event_queue*> queues_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tarnwell
