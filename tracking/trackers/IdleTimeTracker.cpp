#include "tracking/trackers/IdleTimeTracker.h"

namespace tarnwell {

double IdleTimeTracker::secondsSinceLastInput() const {
    return eventSource_.secondsSinceLastEventType(EventSourceState::hidSystemState, anyInputEventType);
}

} // namespace tarnwell
