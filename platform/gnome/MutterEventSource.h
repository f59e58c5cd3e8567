#pragma once

#include "platform/gnome/MutterIdleMonitor.h"
#include "tracking/services/Clock.h"
#include "tracking/services/EventSourceProtocol.h"

namespace tarnwell {

// The idle time of a GNOME session, from Mutter's idle monitor, on the main thread. The question wants an answer at
// once and Mutter answers over the bus, so the answer comes from what Mutter has already said: an idle watch of one
// second fires when input stops (the last input was a second ago), a user-active watch, armed after that, fires when
// it starts again, and one GetIdletime at start sets the count for a user who is away already.
// Precision: while the user gave input within the last second the answer is 0; past that it is the time since the
// last input, short by the signal's delivery (milliseconds). Until Mutter's first answer, and without Mutter on the
// bus (logged once), the answer is 0: the user is never taken for idle. The state and event type change nothing.
// The idle monitor is the desktop's, shared with its input monitors, and must outlive the source.
class MutterEventSource final : public EventSourceProtocol {
public:
    explicit MutterEventSource(MutterIdleMonitor& monitor, Clock clock = systemNow);

    double secondsSinceLastEventType(EventSourceState state, EventType eventType) const override;

private:
    void inputStopped();
    void inputStarted();
    void idleTimeAnswered(std::optional<std::chrono::milliseconds> idleTime);

    Clock clock_;
    MutterIdleMonitor& monitor_;
    std::optional<MutterIdleMonitor::WatchKey> userActiveWatch_;
    // When the latest input was, while the user has been away for a second or more; none while input is recent
    // or before Mutter's first word.
    std::optional<QDateTime> lastInput_;
};

} // namespace tarnwell
