#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace tarnwell {

// Reduces the URL of a browser's front tab to the web domain a web session is kept for.
class URLParser {
public:
    // The office suite whose documents are told apart by kind: its document host gets the refinement, and is the
    // default result of it.
    static const QString suiteDocumentHost;
    // The first meaningful path component of a document URL -> the suite's host for that kind of document.
    static const QHash<QString, QString>& documentTypeHosts();

    URLParser();

    // The lower-cased host without a leading "www." label, refined for the office suite; absent when the text does
    // not parse as a URL, the URL has no host or its host is that label alone. An international host is kept in its ASCII-compatible ("xn--")
    // form, also when the URL spells it in Unicode.
    std::optional<QString> domain(const QString& urlText) const;
    // The suite's host for the kind of document the (lower-cased) URL's path shows, after an optional account
    // prefix "/u/<n>/"; the document host when there is no such kind.
    static QString documentHost(const QUrl& url);

private:
    QString strippingWWW(const QString& host) const;

    QRegularExpression stripWWWRegex;
};

} // namespace tarnwell
