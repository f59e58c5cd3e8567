#pragma once

#include "platform/wayland/WaylandIdleNotifier.h"
#include "tracking/services/EventTrackerProtocol.h"

#include <map>

namespace tarnwell {

// Global input monitors from the compositor's idle notifications (WaylandIdleNotifier). A Wayland client sees no
// input that goes to another client: all it can learn is that input came after a spell without any. An idle
// notification of no timeout is idle at once, so it reports the next input (and, on compositors that make it idle
// again at once, as wlroots does, each one after). That input may have been any of the user's:
// a key, the pointer, the wheel, a gesture (or a click or a modifier, which are in no monitor's mask). So each report
// goes to every monitor whose mask holds one of those four kinds, as the first of them in the mask, in that order
// (pointer motion, key down, scroll wheel, begin gesture); a monitor of mode changes alone is never called. The
// notification exists only while a monitor is installed, so no input wakes the tracker otherwise. Without a Wayland
// compositor that offers an idle protocol every monitor is refused. Main thread.
class WaylandIdleEventTracker final : public EventTrackerProtocol {
public:
    WaylandIdleEventTracker();

    std::optional<MonitorToken> addGlobalMonitorForEvents(EventMask mask,
                                                          std::function<void(EventMaskFlag event)> handler) override;
    void removeMonitor(MonitorToken token) override;

private:
    struct Monitor {
        EventMask mask;
        std::function<void(EventMaskFlag)> handler;
    };

    void deliverInput();

    // Declared in the order they are made on one another, so each goes before what it was made on.
    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<WaylandIdleNotifier> notifier_;
    std::unique_ptr<WaylandIdleNotifier::Notification> notification_;
    std::map<MonitorToken, Monitor> monitors_;
    MonitorToken nextToken_ = 1;
};

} // namespace tarnwell
