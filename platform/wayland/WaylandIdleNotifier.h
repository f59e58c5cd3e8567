#pragma once

#include "platform/wayland/WaylandConnection.h"

#include <chrono>
#include <functional>
#include <memory>

struct wl_seat;
struct ext_idle_notifier_v1;
struct org_kde_kwin_idle;

namespace tarnwell {

// The compositor's idle notifications for the user's seat, over ext-idle-notify-v1 or, where the compositor offers
// only that (KWin, wlroots compositors before ext-idle-notify), KDE's idle protocol. Input is all these protocols
// tell of: a notification goes idle once the seat has had no input for its timeout, and resumes at the next input,
// of whatever kind. Compositors hold notifications back while an idle inhibitor is active (a video player
// keeping the screen on), so such a spell counts as presence. Main thread.
class WaylandIdleNotifier {
public:
    // One notification, withdrawn when the object goes.
    class Notification {
    public:
        explicit Notification(WaylandConnection& connection) : connection_(connection) {}
        Notification(const Notification&) = delete;
        Notification& operator=(const Notification&) = delete;
        // Sends the withdrawal at once, so the compositor stops sending what no one reads.
        virtual ~Notification() { connection_.flush(); }

    private:
        WaylandConnection& connection_;
    };
    struct Handlers {
        std::function<void()> idled;
        std::function<void()> resumed;
    };

    // Whether the compositor offers either idle protocol and a seat; for choosing among the session's idle sources.
    static bool isOfferedBy(const WaylandConnection& connection);
    // None when the compositor offers neither protocol, or no seat. The connection must outlive the notifier.
    static std::unique_ptr<WaylandIdleNotifier> create(WaylandConnection& connection);

    WaylandIdleNotifier(const WaylandIdleNotifier&) = delete;
    WaylandIdleNotifier& operator=(const WaylandIdleNotifier&) = delete;
    ~WaylandIdleNotifier();

    WaylandConnection& connection() const { return connection_; }

    // Calls `idled` once the user has given no input for `timeout` (0: as soon as the compositor can tell), then
    // `resumed` at the next input, and so on; the handlers may destroy the notification. Its events come on the
    // queue (WaylandConnection::createQueue), or, for none, on the main thread's turns. The notifier must outlive it.
    std::unique_ptr<Notification> notify(std::chrono::milliseconds timeout, Handlers handlers,
                                         wl_event_queue* queue = nullptr);

private:
    WaylandIdleNotifier(WaylandConnection& connection, wl_seat* seat, ext_idle_notifier_v1* notifier,
                        org_kde_kwin_idle* kdeIdle);

    WaylandConnection& connection_;
    wl_seat* seat_;
    // One of the two.
    ext_idle_notifier_v1* notifier_;
    org_kde_kwin_idle* kdeIdle_;
};

} // namespace tarnwell
