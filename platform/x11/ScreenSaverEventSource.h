#pragma once

#include "platform/x11/X11Connection.h"
#include "tracking/services/EventSourceProtocol.h"

namespace tarnwell {

// The idle time that the X server's MIT-SCREEN-SAVER extension counts: time since the last input of any kind on
// any device, so the state and the event type of the question change nothing. Without a display or the extension
// it answers 0: the user is never taken for idle.
class ScreenSaverEventSource final : public EventSourceProtocol {
public:
    ScreenSaverEventSource();

    double secondsSinceLastEventType(EventSourceState state, EventType eventType) const override;

private:
    std::unique_ptr<X11Connection> connection_;
};

} // namespace tarnwell
