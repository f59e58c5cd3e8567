#pragma once

#include "tracking/services/NotificationCenter.h"
#include "tracking/services/RunningApplication.h"

namespace tarnwell {

// Posts the workspace's notification `name` (an activation or a termination) of the application on the centre, the
// application under its key, as every desktop's workspace tells tracking of one.
inline void postApplicationNotification(NotificationCenter& center, const QString& name,
                                        const RunningApplication& application) {
    center.post({name, {{WorkspaceNotification::applicationKey, QVariant::fromValue(application)}}});
}

} // namespace tarnwell
