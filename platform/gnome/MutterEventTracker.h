#pragma once

#include "platform/gnome/MutterIdleMonitor.h"
#include "platform/linux/MonitorRegistry.h"
#include "tracking/services/EventTrackerProtocol.h"

namespace tarnwell {

// Global input monitors from Mutter's user-active watch, on the main thread: the watch fires at the next input of any
// device, whichever window it goes to, and is armed again after each firing while a monitor is installed (none is
// armed while none is). Mutter says that input came, not which: every monitor hears it as the first event of its
// mask, and a click or a modifier key, which the mask leaves out, counts too, so idleness ends at the input itself
// rather than at the next poll. Monitors are never refused; without Mutter on the bus they never fire. The idle
// monitor is the desktop's, shared with its idle time, and must outlive the tracker.
class MutterEventTracker final : public EventTrackerProtocol {
public:
    explicit MutterEventTracker(MutterIdleMonitor& monitor);

    std::optional<MonitorToken> addGlobalMonitorForEvents(EventMask mask,
                                                          std::function<void(EventMaskFlag event)> handler) override;
    void removeMonitor(MonitorToken token) override;

private:
    void armWatch();
    void userActive();

    MutterIdleMonitor& monitor_;
    MonitorRegistry monitors_;
    std::optional<MutterIdleMonitor::WatchKey> userActiveWatch_;
};

} // namespace tarnwell
