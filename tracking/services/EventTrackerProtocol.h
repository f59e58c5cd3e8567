#pragma once

#include <QFlags>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarnwell {

// The input events a global monitor can follow: the ones that show that the user is back at the computer.
enum class EventMaskFlag : unsigned {
    mouseMoved = 0x01,
    keyDown = 0x02,
    beginGesture = 0x04,
    scrollWheel = 0x08,
    changeMode = 0x10,
};
Q_DECLARE_FLAGS(EventMask, EventMaskFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(EventMask)

using MonitorToken = std::uint64_t;

// Watches input that goes to other applications.
class EventTrackerProtocol {
public:
    virtual ~EventTrackerProtocol() = default;

    // Calls the handler on the main thread for each event of the mask, until the monitor is removed; the handler
    // may remove its own monitor. None when the platform refuses the monitor.
    virtual std::optional<MonitorToken> addGlobalMonitorForEvents(EventMask mask,
                                                                  std::function<void(EventMaskFlag event)> handler) = 0;
    virtual void removeMonitor(MonitorToken token) = 0;
};

} // namespace tarnwell
