#include "platform/crash/CrashReportingDSN.h"

#include <algorithm>

namespace tarnwell {

std::optional<CrashReportingDSN> CrashReportingDSN::parse(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.userName().isEmpty() || url.host().isEmpty())
        return std::nullopt;

    const QString path = url.path();
    const qsizetype lastSlash = path.lastIndexOf(u'/');
    const QString projectId = path.mid(lastSlash + 1);
    if (lastSlash < 0 || projectId.isEmpty() ||
        !std::ranges::all_of(projectId, [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;

    QUrl envelopeURL;
    envelopeURL.setScheme(scheme);
    envelopeURL.setHost(url.host());
    envelopeURL.setPort(url.port());
    envelopeURL.setPath(path.left(lastSlash + 1) + QStringLiteral("api/") + projectId + QStringLiteral("/envelope/"));
    return CrashReportingDSN{text, url.userName(), projectId, envelopeURL};
}

} // namespace tarnwell
