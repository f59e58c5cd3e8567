#pragma once

#include "tracking/services/EventTrackerProtocol.h"

#include <QList>

namespace tarnwell::testing {

// The mask the idle controller installs its monitor with: every event that shows the user is back.
inline constexpr EventMask idleMonitorMask = EventMaskFlag::mouseMoved | EventMaskFlag::keyDown |
                                             EventMaskFlag::beginGesture | EventMaskFlag::scrollWheel |
                                             EventMaskFlag::changeMode;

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
