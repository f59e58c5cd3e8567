#pragma once

#include "platform/wayland/WaylandIdleNotifier.h"
#include "tracking/services/Clock.h"
#include "tracking/services/EventSourceProtocol.h"

namespace tarnwell {

// The idle time of a Wayland session, from one idle notification of a short timeout (the input window): once the
// compositor reports the seat idle, the last input was one window before that report, and the count runs from
// there; until then, and again from the next input on, the last input was less than a window ago and the answer is 0.
// So the answer is exact while the user is away and at most one window short while the user is present, and the
// source wakes only when the user stops or starts giving input, never on a timer. The state and the event type of
// the question change nothing. Until the first report the user counts as present. Input held back by an idle
// inhibitor (WaylandIdleNotifier) counts as presence. Without a Wayland compositor that offers an idle protocol (no
// notifier) it answers 0: the user is never taken for idle. The notifier is the desktop's, shared with its input
// monitors, and must outlive the source; the source's notification has a queue of its own on the connection, so a
// question never runs the listeners of the desktop's other objects. Main thread.
class WaylandIdleEventSource final : public EventSourceProtocol {
public:
    // Far below the idle threshold of minutes, and long enough that typing with pauses rarely wakes the source.
    static constexpr std::chrono::milliseconds defaultInputWindow{5000};

    explicit WaylandIdleEventSource(WaylandIdleNotifier* notifier, Clock clock = systemNow,
                                    std::chrono::milliseconds inputWindow = defaultInputWindow);

    // Reads the compositor's reports that have arrived first, so input just made is counted.
    double secondsSinceLastEventType(EventSourceState state, EventType eventType) const override;

private:
    Clock clock_;
    std::chrono::milliseconds inputWindow_;
    // The latest input while the seat is reported idle; none while the user is present. Answering reads the reports
    // still due (hence mutable).
    mutable std::optional<QDateTime> lastInput_;
    WaylandIdleNotifier* notifier_;
    // The queue of the notification's events, read at each question; null without a notifier.
    wl_event_queue* queue_ = nullptr;
    std::unique_ptr<WaylandIdleNotifier::Notification> notification_;
};

} // namespace tarnwell
