#include "tracking/records/TrackedTime.h"

#include "tracking/records/AppSession.h"

namespace tarnwell {

QString appOrDomainText(AppOrDomain kind) {
    return kind == AppOrDomain::app ? QStringLiteral("app") : QStringLiteral("domain");
}

std::optional<AppOrDomain> appOrDomainFromText(const QString& text) {
    if (text == u"app")
        return AppOrDomain::app;
    if (text == u"domain")
        return AppOrDomain::domain;
    return std::nullopt;
}

TrackedTime::TrackedTime(const AppSessionProtocol& appSession)
    : appOrDomain(AppOrDomain::app), name(appSession.bundleIdentifier()), seconds(appSession.duration().value_or(0)),
      endTime(appSession.endTime().value_or(appSession.startTime())) {}

TrackedTime::TrackedTime(const WebSessionProtocol& webSession)
    : appOrDomain(AppOrDomain::domain), name(webSession.webDomain().domain), seconds(webSession.duration().value_or(0)),
      endTime(webSession.endTime().value_or(webSession.startTime())) {}

} // namespace tarnwell
