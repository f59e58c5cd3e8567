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

} // namespace tarnwell::testing
