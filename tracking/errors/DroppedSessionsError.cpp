#include "tracking/errors/DroppedSessionsError.h"

namespace tarnwell {

QString DroppedSessionsError::domain() const {
    return QStringLiteral("DroppedSessionsError");
}

QVariantMap DroppedSessionsError::errorUserInfo() const {
    return {
        {QStringLiteral("Dropped App Sessions"), droppedCount},
        {QStringLiteral("Retained Session Cap"), cap},
        {QStringLiteral("Final Tally"), isFinalTally},
    };
}

} // namespace tarnwell
