/*
 * Checks names against fixed patterns before they are reported. A domain must match a lower-case
 * label grammar, must not end in an all-digit label and must not sit under a reserved suffix. A
 * bundle identifier must match a dotted grammar, must not be a placeholder and must have no UUID
 * label. Each expression is anchored with \A and \z, so a match covers the whole text.
 */
#include "sync/unlisted/ReportableNames.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tarnwell {

namespace {

const std::array<QLatin1StringView, 14> reservedDomainSuffixes = {
    QLatin1StringView("local"),   QLatin1StringView("localhost"),   QLatin1StringView("internal"),
    QLatin1StringView("lan"),     QLatin1StringView("home.arpa"),   QLatin1StringView("test"),
    QLatin1StringView("invalid"), QLatin1StringView("example"),     QLatin1StringView("corp"),
    QLatin1StringView("home"),    QLatin1StringView("localdomain"), QLatin1StringView("intranet"),
    QLatin1StringView("intra"),   QLatin1StringView("priv"),
};

// The masked identifier of the upload body and the one given to an application without an identifier.
const std::array<QLatin1StringView, 2> placeholderAppIdentifiers = {QLatin1StringView("unlisted.app"),
                                                                    QLatin1StringView("unknown.bundle.id")};

bool matchesWhole(const QRegularExpression& expression, const QString& text) {
    return expression.match(text).hasMatch();
}

bool endsWithReservedSuffix(const QString& domain) {
    return std::ranges::any_of(reservedDomainSuffixes, [&domain](QLatin1StringView suffix) {
        // A suffix matches the whole name or its trailing labels: "printer.local" matches "local",
        // but "nonlocal" does not, because the character before the suffix must be a dot.
        return domain == suffix || (domain.endsWith(suffix) && domain.size() > suffix.size() &&
                                    domain.at(domain.size() - suffix.size() - 1) == u'.');
    });
}

} // namespace

bool isReportableDomain(const QString& domain) {
    static const QRegularExpression expression(
        QStringLiteral("\\A([a-z0-9]([a-z0-9-]*[a-z0-9])?\\.)+[a-z0-9]([a-z0-9-]*[a-z0-9])?\\z"));
    if (!matchesWhole(expression, domain))
        return false;
    // A dotted numeric address ends in a label of digits only.
    const QStringList labels = domain.split(u'.', Qt::SkipEmptyParts);
    if (labels.isEmpty() || std::ranges::all_of(labels.last(), [](QChar c) { return c.isDigit(); }))
        return false;
    return !endsWithReservedSuffix(domain);
}

bool isReportableBundleIdentifier(const QString& bundleIdentifier) {
    // At least two labels are needed: "com.app" passes and "app" fails. Unlike domains, upper case
    // and "_" are allowed.
    static const QRegularExpression expression(QStringLiteral("\\A[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+\\z"));
    return matchesWhole(expression, bundleIdentifier) &&
           std::ranges::none_of(
               placeholderAppIdentifiers,
               [&bundleIdentifier](QLatin1StringView placeholder) { return bundleIdentifier == placeholder; }) &&
           !containsUUIDComponent(bundleIdentifier);
}

bool containsUUIDComponent(const QString& text) {
    static const QRegularExpression uuid(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    const QStringList pieces = text.split(u'.', Qt::SkipEmptyParts);
    // Each dot-separated piece is matched whole, so a UUID counts only when one piece is exactly
    // its 36 characters, not when it is embedded in a longer label.
    return std::ranges::any_of(pieces, [](const QString& piece) { return matchesWhole(uuid, piece); });
}

} // namespace tarnwell
