#include "platform/wayland/WaylandIdleEventSource.h"

#include <QtGlobal>

#include <algorithm>

namespace tarnwell {

WaylandIdleEventSource::WaylandIdleEventSource(WaylandIdleNotifier* notifier, Clock clock,
                                               std::chrono::milliseconds inputWindow)
    : clock_(std::move(clock)), inputWindow_(inputWindow), notifier_(notifier) {
    if (!notifier_) {
        qInfo("No Wayland compositor with an idle protocol: idle time is not measured.");
        return;
    }
    queue_ = notifier_->connection().createQueue();
    // Reported idle a window after the last input.
    const auto idled = [this] { lastInput_ = clock_().addMSecs(-inputWindow_.count()); };
    notification_ =
        notifier_->notify(inputWindow_, {.idled = idled, .resumed = [this] { lastInput_.reset(); }}, queue_);
}

double WaylandIdleEventSource::secondsSinceLastEventType(EventSourceState, EventType) const {
    if (!notifier_)
        return 0;
    notifier_->connection().readEvents(queue_);
    if (!lastInput_)
        return 0;
    // A wall clock set back never makes the user more than present.
    return std::max<qint64>(0, lastInput_->msecsTo(clock_())) / 1000.0;
}

} // namespace tarnwell
