#pragma once

#include "platform/x11/XInputRawEvents.h"
#include "tracking/services/Clock.h"
#include "tracking/services/EventSourceProtocol.h"

namespace tarnwell {

// The idle time of an X11 session, from the raw input events of the user's devices (keys, buttons, the pointer's
// motion, touches), whichever window they went to; the state and the event type of the question change nothing. A
// screen-saver reset (`xset s reset`, a video player keeping the screen on) is no input, so it leaves the count
// alone, unlike the screen saver's own idle time. The source stops listening at the first event it hears and
// listens again at the next question, so fast typing or a 1000 Hz mouse wakes the program a few times per question
// rather than once per event. It cannot tell when input it no longer heard stopped: a question that finds input
// heard answers 0, and the count runs from that question. So the answer is exact while the user is away, and at most
// the time between two questions short of the time since the last input, never longer: the user is never taken for
// away too early. Until the first event the count starts at the source's creation. Without a display or XInput 2.1
// it answers 0: the user is never taken for idle. Main thread.
class XInputEventSource final : public EventSourceProtocol {
public:
    explicit XInputEventSource(Clock clock = systemNow);

    // Reads the events that reached the server before the question first, so input just made is counted.
    double secondsSinceLastEventType(EventSourceState state, EventType eventType) const override;

private:
    void heardInput();

    Clock clock_;
    // The raw events of every kind of input the server has.
    uint32_t inputEvents_ = 0;
    // Since when the source has listened and heard nothing: its creation, or the latest question that found input
    // heard. Answering reads the events still due and may listen anew (hence mutable).
    mutable QDateTime quietSince_;
    // From the first event heard until the next question, while the source does not listen.
    mutable bool hasHeardInput_ = false;
    std::unique_ptr<XInputRawEvents> rawEvents_;
};

} // namespace tarnwell
