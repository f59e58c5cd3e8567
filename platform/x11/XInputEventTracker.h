#pragma once

#include "platform/x11/X11Connection.h"
#include "tracking/services/EventTrackerProtocol.h"

#include <map>

namespace tarnwell {

// Global input monitors from XInput2 raw events on the root window, which report input whichever window it goes
// to: raw motion (mouse moved), raw key press (key down) and raw presses of the wheel buttons (scroll wheel). X has
// no gesture or mode-change events, so those flags of a mask never fire. The raw events are selected only while a
// monitor is installed. Without a display or XInput 2.1 (raw events even while another client grabs the device) every
// monitor is refused.
class XInputEventTracker final : public EventTrackerProtocol {
public:
    XInputEventTracker();

    std::optional<MonitorToken> addGlobalMonitorForEvents(EventMask mask,
                                                          std::function<void(EventMaskFlag event)> handler) override;
    void removeMonitor(MonitorToken token) override;

private:
    struct Monitor {
        EventMask mask;
        std::function<void(EventMaskFlag)> handler;
    };

    void selectEvents();
    void handle(const xcb_generic_event_t& event);
    void deliver(EventMaskFlag event);

    std::unique_ptr<X11Connection> connection_;
    uint8_t extensionOpcode_ = 0;
    std::map<MonitorToken, Monitor> monitors_;
    MonitorToken nextToken_ = 1;
};

} // namespace tarnwell
