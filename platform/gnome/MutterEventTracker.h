#pragma once

#include "platform/gnome/MutterIdleMonitor.h"
#include "tracking/services/EventTrackerProtocol.h"

#include <map>

namespace tarnwell {

// Global input monitors from Mutter's user-active watch, on the main thread: the watch fires at the next input of any
// device, whichever window it goes to, and is armed again after each firing while a monitor is installed (none is
// armed while none is). Mutter says that input came, not which: every monitor hears it as the first event of its
// mask, and a click or a modifier key, which the mask leaves out, counts too, so idleness ends at the input itself
// rather than at the next poll. Monitors are never refused; without Mutter on the bus they never fire.
class MutterEventTracker final : public EventTrackerProtocol {
public:
    explicit MutterEventTracker(QDBusConnection sessionBus);

    std::optional<MonitorToken> addGlobalMonitorForEvents(EventMask mask,
                                                          std::function<void(EventMaskFlag event)> handler) override;
    void removeMonitor(MonitorToken token) override;

private:
    struct Monitor {
        EventMask mask;
        std::function<void(EventMaskFlag)> handler;
    };

    void armWatch();
    void userActive();

    MutterIdleMonitor monitor_;
    std::map<MonitorToken, Monitor> monitors_;
    MonitorToken nextToken_ = 1;
    std::optional<MutterIdleMonitor::WatchKey> userActiveWatch_;
};

} // namespace tarnwell
