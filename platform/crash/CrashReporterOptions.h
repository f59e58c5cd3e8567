#pragma once

#include "platform/crash/Breadcrumb.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarnwell {

// How the crash and error reporting client is set up before it starts. The initial values are the client's defaults.
struct CrashReporterOptions {
    // Takes a breadcrumb before it is kept; returns it, changed or not, or nothing to discard it.
    using BeforeBreadcrumb = std::function<std::optional<Breadcrumb>(Breadcrumb)>;

    // Where the reports go: scheme://publicKey@host[:port]/[path/]projectId.
    QString dsn;
    QString environment = QStringLiteral("production");
    // The application version the reports name; none leaves it out.
    std::optional<QString> releaseName;
    // This client never propagates traces and records no spans; these two state that choice for the requests
    // whose URL matches a target, and for the automatic tracking of the application's requests.
    QStringList tracePropagationTargets = {QStringLiteral(".*")};
    bool enableNetworkTracking = true;
    // A request answered with a status from 500 to 599 is reported when its URL matches one of these.
    QList<QRegularExpression> failedRequestTargets = {QRegularExpression(QStringLiteral(".*"))};
    // Empty: every breadcrumb is kept.
    BeforeBreadcrumb beforeBreadcrumb;
};

} // namespace tarnwell
