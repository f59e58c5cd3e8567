#pragma once

#include "tracking/services/EventTrackerProtocol.h"
#include "tracking/trackers/IdleTimeController.h"

#include <QList>

namespace tarnwell::testing {

// The mask the idle controller installs its monitor with.
inline constexpr EventMask idleMonitorMask = IdleTimeController::returnEvents;

// A monitor that records the events its handler receives.
struct RecordingMonitor {
    std::optional<MonitorToken> token;
    QList<EventMaskFlag> events;

    void install(EventTrackerProtocol& tracker, EventMask mask) {
        token = tracker.addGlobalMonitorForEvents(mask, [this](EventMaskFlag event) { events.append(event); });
    }
};

// A monitor used as the idle controller uses its own: the first event removes it from inside its handler.
struct SelfRemovingMonitor {
    std::optional<MonitorToken> token;
    int calls = 0;

    void install(EventTrackerProtocol& tracker, EventMask mask) {
        token = tracker.addGlobalMonitorForEvents(mask, [this, &tracker](EventMaskFlag) {
            ++calls;
            tracker.removeMonitor(*token);
        });
    }
};

} // namespace tarnwell::testing
