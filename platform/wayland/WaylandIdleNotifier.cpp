/*
 * Turns the compositor's idle protocols into one notification object per timeout. `create` binds
 * the seat and ext-idle-notifier-v1, and binds KDE's idle interface only when that bind yields
 * null. `notify` asks whichever global was bound for a protocol object and wraps it in the
 * matching Notification subclass. Each subclass points a static listener at itself; its callbacks
 * cast the user data back and run a copy of the `idled` or `resumed` handler, and its destructor
 * destroys or releases the protocol object. Requests are flushed after each creation and at
 * destruction, so the compositor acts on them at once.
 */
#include "platform/wayland/WaylandIdleNotifier.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <limits>

namespace tarnwell {
namespace {

// Puts the new object on the queue, when there is one, before any of its events can be read.
template <typename Object>
Object* onQueue(Object* object, wl_event_queue* queue) {
    // A null queue leaves the proxy on the queue of the object that created it.
    if (queue)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(object), queue);
    return object;
}

// Calls a copy of the handler: the handler may destroy the notification that holds it.
void call(const std::function<void()>& handler) {
    const std::function<void()> copy = handler;
    copy();
}

class ExtNotification final : public WaylandIdleNotifier::Notification {
public:
    ExtNotification(WaylandConnection& connection, ext_idle_notification_v1* notification,
                    WaylandIdleNotifier::Handlers handlers)
        : Notification(connection), notification_(notification), handlers_(std::move(handlers)) {
        // Static, so one listener table serves every instance and outlives each proxy, since
        // libwayland keeps only its address; the per-object state travels in the data pointer, set
        // to `this`.
        static const ext_idle_notification_v1_listener listener{
            .idled = [](void* data,
                        ext_idle_notification_v1*) { call(static_cast<ExtNotification*>(data)->handlers_.idled); },
            .resumed = [](void* data,
                          ext_idle_notification_v1*) { call(static_cast<ExtNotification*>(data)->handlers_.resumed); },
        };
        // The listener is added in the constructor, before the caller can dispatch the queue, so
        // no idle event is dispatched to an object without a listener.
        ext_idle_notification_v1_add_listener(notification_, &listener, this);
    }
    // Destroying the proxy also stops dispatch to the listener, so no callback reaches this object
    // after it is gone; the base destructor then flushes the request.
    ~ExtNotification() override { ext_idle_notification_v1_destroy(notification_); }

private:
    ext_idle_notification_v1* notification_;
    WaylandIdleNotifier::Handlers handlers_;
};

class KdeNotification final : public WaylandIdleNotifier::Notification {
public:
    KdeNotification(WaylandConnection& connection, org_kde_kwin_idle_timeout* timeout,
                    WaylandIdleNotifier::Handlers handlers)
        : Notification(connection), timeout_(timeout), handlers_(std::move(handlers)) {
        static const org_kde_kwin_idle_timeout_listener listener{
            .idle = [](void* data,
                       org_kde_kwin_idle_timeout*) { call(static_cast<KdeNotification*>(data)->handlers_.idled); },
            .resumed = [](void* data,
                          org_kde_kwin_idle_timeout*) { call(static_cast<KdeNotification*>(data)->handlers_.resumed); },
        };
        org_kde_kwin_idle_timeout_add_listener(timeout_, &listener, this);
    }
    // Release is the KDE protocol's destructor request, the counterpart of destroy above; the base
    // destructor flushes it.
    ~KdeNotification() override { org_kde_kwin_idle_timeout_release(timeout_); }

private:
    org_kde_kwin_idle_timeout* timeout_;
    WaylandIdleNotifier::Handlers handlers_;
};

} // namespace

bool WaylandIdleNotifier::isOfferedBy(const WaylandConnection& connection) {
    // A seat alone is not enough: one of the two idle globals must be offered as well.
    return connection.offers(wl_seat_interface) &&
           (connection.offers(ext_idle_notifier_v1_interface) || connection.offers(org_kde_kwin_idle_interface));
}

std::unique_ptr<WaylandIdleNotifier> WaylandIdleNotifier::create(WaylandConnection& connection) {
    if (!isOfferedBy(connection))
        return nullptr;
    // A session has one seat; the notifications need no event of it.
    auto* seat = connection.bind<wl_seat>(wl_seat_interface, 1);
    // Version 1 is asked of each global, and the ext interface wins whenever binding it succeeds.
    auto* notifier = connection.bind<ext_idle_notifier_v1>(ext_idle_notifier_v1_interface, 1);
    auto* kdeIdle = notifier ? nullptr : connection.bind<org_kde_kwin_idle>(org_kde_kwin_idle_interface, 1);
    return std::unique_ptr<WaylandIdleNotifier>(new WaylandIdleNotifier(connection, seat, notifier, kdeIdle));
}

WaylandIdleNotifier::WaylandIdleNotifier(WaylandConnection& connection, wl_seat* seat, ext_idle_notifier_v1* notifier,
                                         org_kde_kwin_idle* kdeIdle)
    : connection_(connection), seat_(seat), notifier_(notifier), kdeIdle_(kdeIdle) {}

// Destroys whichever idle global `create` bound, then the seat; the notifications made by `notify`
// must already be gone.
WaylandIdleNotifier::~WaylandIdleNotifier() {
    if (notifier_)
        ext_idle_notifier_v1_destroy(notifier_);
    else
        org_kde_kwin_idle_destroy(kdeIdle_);
    wl_seat_destroy(seat_);
    // Sends the destroy requests now rather than at the connection's next flush.
    connection_.flush();
}

std::unique_ptr<WaylandIdleNotifier::Notification> WaylandIdleNotifier::notify(std::chrono::milliseconds timeout,
                                                                               Handlers handlers,
                                                                               wl_event_queue* queue) {
    // The protocols take the timeout as a 32-bit count of milliseconds, so it is clamped into that
    // range: -5 ms becomes 0, and 5,000,000,000 ms (about 58 days) becomes 4294967295 (about 49.7
    // days).
    const auto milliseconds = static_cast<uint32_t>(
        std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, std::numeric_limits<uint32_t>::max()));
    std::unique_ptr<Notification> notification;
    // The same choice as the destructor. Both requests take the seat and the clamped timeout, in
    // different argument orders.
    if (notifier_)
        notification = std::make_unique<ExtNotification>(
            connection_, onQueue(ext_idle_notifier_v1_get_idle_notification(notifier_, milliseconds, seat_), queue),
            std::move(handlers));
    else
        notification = std::make_unique<KdeNotification>(
            connection_, onQueue(org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, milliseconds), queue),
            std::move(handlers));
    // Flushed so the compositor starts the timer now, instead of when something else flushes the
    // buffer.
    connection_.flush();
    return notification;
}

} // namespace tarnwell
