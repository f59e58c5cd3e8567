#pragma once

#include "platform/linux/MonitorRegistry.h"
#include "platform/x11/XInputRawEvents.h"
#include "tracking/services/EventTrackerProtocol.h"

namespace tarnwell {

// Global input monitors from XInput2 raw events on the root window, which report input whichever window it goes
// to: raw motion (mouse moved), raw key press (key down) and raw presses of the wheel buttons (scroll wheel). A key
// that is a modifier (Shift, Control, Alt, Super, the locks: whatever the keyboard's modifier map holds) is no key
// down, as a modifier change is no key down on the other desktops: those end idleness through the idle-time poll.
// X has no gesture or mode-change events, so those flags of a mask never fire. The raw events are selected only
// while a monitor is installed. Without a display or XInput 2.1 (raw events even while another client grabs the
// device) every monitor is refused. Main thread.
class XInputEventTracker final : public EventTrackerProtocol {
public:
    XInputEventTracker();

    std::optional<MonitorToken> addGlobalMonitorForEvents(EventMask mask,
                                                          std::function<void(EventMaskFlag event)> handler) override;
    void removeMonitor(MonitorToken token) override;

private:
    void selectEvents();
    void handle(const XInputRawEvents::Event& event);
    // Asked of the server at each press, so a keyboard layout switched meanwhile is followed.
    bool isModifierKey(uint32_t keyCode) const;

    std::unique_ptr<XInputRawEvents> rawEvents_;
    MonitorRegistry monitors_;
};

} // namespace tarnwell
