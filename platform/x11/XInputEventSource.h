#pragma once

#include "platform/x11/XInputRawEvents.h"
#include "tracking/services/Clock.h"
#include "tracking/services/EventSourceProtocol.h"

namespace tarnwell {

// The idle time of an X11 session: time since the last raw input event of the user's devices (keys, buttons, the
// pointer's motion, touches), whichever window it went to; the state and the event type of the question change
// nothing. A screen-saver reset (`xset s reset`, a video player keeping the screen on) is no input, so it leaves
// the count alone, unlike the screen saver's own idle time. Until the first event the count starts at the source's
// creation. Without a display or XInput 2.1 it answers 0: the user is never taken for idle. Main thread.
class XInputEventSource final : public EventSourceProtocol {
public:
    explicit XInputEventSource(Clock clock = systemNow);

    // Reads the events that reached the server before the question first, so input just made is counted.
    double secondsSinceLastEventType(EventSourceState state, EventType eventType) const override;

private:
    Clock clock_;
    // When the latest event was read: the event loop reads each as it comes, a question reads the ones still due
    // (hence mutable: answering may read them).
    mutable QDateTime lastInput_;
    std::unique_ptr<XInputRawEvents> rawEvents_;
};

} // namespace tarnwell
