#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tarnwell {

// The parts of a crash reporting DSN, scheme://publicKey@host[:port]/[path/]projectId, that the client sends with.
struct CrashReportingDSN {
    // The DSN as given; the envelope header repeats it.
    QString text;
    QString publicKey;
    QString projectId;
    // scheme://host[:port]/[path/]api/<projectId>/envelope/
    QUrl envelopeURL;

    // None unless the scheme is http or https and the key, the host and a numeric project id are present.
    static std::optional<CrashReportingDSN> parse(const QString& text);
};

} // namespace tarnwell
