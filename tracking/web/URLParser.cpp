#include "tracking/web/URLParser.h"

#include <algorithm>

namespace tarnwell {

const QString URLParser::suiteDocumentHost = QStringLiteral("docs.google.com");

const QHash<QString, QString>& URLParser::documentTypeHosts() {
    static const QHash<QString, QString> hosts{
        {QStringLiteral("document"), suiteDocumentHost},
        {QStringLiteral("spreadsheets"), QStringLiteral("sheets.google.com")},
        {QStringLiteral("presentation"), QStringLiteral("slides.google.com")},
        {QStringLiteral("forms"), QStringLiteral("forms.google.com")},
        {QStringLiteral("drawings"), QStringLiteral("drawings.google.com")},
        {QStringLiteral("videos"), QStringLiteral("vids.google.com")},
    };
    return hosts;
}

URLParser::URLParser() : stripWWWRegex(QStringLiteral("(www\\.)"), QRegularExpression::CaseInsensitiveOption) {}

std::optional<QString> URLParser::domain(const QString& urlText) const {
    const QUrl url(urlText.toLower());
    // The ASCII-compatible form: QUrl would otherwise show an "xn--" host in Unicode, which is not the name the
    // browser reported nor the one the category list is keyed on.
    const QString asciiHost = url.host(QUrl::EncodeUnicode);
    if (!url.isValid() || asciiHost.isEmpty())
        return std::nullopt;
    const QString host = strippingWWW(asciiHost);
    // "www." alone leaves no host to name.
    if (host.isEmpty())
        return std::nullopt;
    return host == suiteDocumentHost ? documentHost(url) : host;
}

QString URLParser::documentHost(const QUrl& url) {
    const QStringList components = url.path().split(u'/', Qt::SkipEmptyParts);
    auto component = components.cbegin();
    if (component != components.cend() && *component == u"u")
        component += std::min<qsizetype>(2, components.cend() - component);
    if (component == components.cend())
        return suiteDocumentHost;
    return documentTypeHosts().value(*component, suiteDocumentHost);
}

QString URLParser::strippingWWW(const QString& host) const {
    // Only a label at the very start counts: "awww.example.com" and "www1.example.com" stay whole, and of
    // "www.www.example.com" only the first label goes.
    const qsizetype head = std::min<qsizetype>(4, host.size());
    return host.first(head).replace(stripWWWRegex, QString()) + host.sliced(head);
}

} // namespace tarnwell
