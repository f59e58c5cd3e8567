#pragma once

#include "tracking/errors/ReportableError.h"

namespace tarnwell {

// Sessions lost because failed uploads left more in the batch than it may keep; raised when the loss happens and
// again as a final tally.
struct DroppedSessionsError final : ReportableError {
    int droppedCount = 0;
    int cap = 0;
    bool isFinalTally = false;

    DroppedSessionsError(int droppedCount, int cap, bool isFinalTally)
        : droppedCount(droppedCount), cap(cap), isFinalTally(isFinalTally) {}

    QString domain() const override;
    QVariantMap errorUserInfo() const override;
};

} // namespace tarnwell
