#pragma once

#include "platform/linux/MonitorRegistry.h"
#include "platform/wayland/WaylandIdleNotifier.h"
#include "tracking/services/EventTrackerProtocol.h"

namespace tarnwell {

// Global input monitors from the compositor's idle notifications (WaylandIdleNotifier). A Wayland client sees no
// input that goes to another client: all it can learn is that input came after a spell without any. An idle
// notification of no timeout is idle at once, so it reports the next input (and, on compositors that make it idle
// again at once, as wlroots does, each one after). That input may have been any of the user's:
// a key, the pointer, the wheel, a gesture (or a click or a modifier, which are in no monitor's mask). So each report
// goes to every monitor whose mask holds one of those four kinds, as the first of them in the mask, in the order of
// the flags (pointer motion, key down, begin gesture, scroll wheel); a monitor of mode changes alone is never called.
// The notification exists only while a monitor is installed, so no input wakes the tracker otherwise. Without a
// Wayland compositor that offers an idle protocol (no notifier) every monitor is refused. The notifier is the
// desktop's, shared with its idle time, and must outlive the tracker. Main thread.
class WaylandIdleEventTracker final : public EventTrackerProtocol {
public:
    explicit WaylandIdleEventTracker(WaylandIdleNotifier* notifier);

    std::optional<MonitorToken> addGlobalMonitorForEvents(EventMask mask,
                                                          std::function<void(EventMaskFlag event)> handler) override;
    void removeMonitor(MonitorToken token) override;

private:
    WaylandIdleNotifier* notifier_;
    std::unique_ptr<WaylandIdleNotifier::Notification> notification_;
    MonitorRegistry monitors_;
};

} // namespace tarnwell
