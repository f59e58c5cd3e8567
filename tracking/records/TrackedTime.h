#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarnwell {

class AppSessionProtocol;
class WebSessionProtocol;

enum class AppOrDomain { app, domain };

// "app" or "domain": the form every file and request body of the system writes.
QString appOrDomainText(AppOrDomain kind);
std::optional<AppOrDomain> appOrDomainFromText(const QString& text);

// Time on one application or domain that reached the service, named in clear: what the unlisted-time tally counts.
struct TrackedTime {
    AppOrDomain appOrDomain;
    // A bundle identifier or a domain.
    QString name;
    // The record's duration; 0 when it had none.
    double seconds;
    // The record's end, or its start when it had none.
    QDateTime endTime;

    explicit TrackedTime(const AppSessionProtocol& appSession);
    explicit TrackedTime(const WebSessionProtocol& webSession);
};

} // namespace tarnwell
