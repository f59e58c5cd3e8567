#pragma once

#include "platform/crash/Breadcrumb.h"

#include <QList>

#include <optional>

namespace tarnwell {

// One report as the client sends it: an error, or a request that the server failed.
struct CrashEvent {
    // A request answered with a server error status.
    struct FailedRequest {
        QString url;
        QString method;
        int statusCode = 0;
    };

    // 32 lower-case hexadecimal digits.
    QString eventId = {};
    QDateTime timestamp = {};
    QString environment = {};
    std::optional<QString> release = {};
    // The error's type and message.
    QString exceptionType = {};
    QString exceptionValue = {};
    // The error's user information.
    QVariantMap extra = {};
    std::optional<FailedRequest> failedRequest = {};
    // Oldest first.
    QList<Breadcrumb> breadcrumbs = {};
};

} // namespace tarnwell
