#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace tarnwell {

// How a browser is asked for its front page: Safari answers for documents, the Chromium family for tabs.
enum class BrowserEngine { blink, webkit };

struct SupportedBrowser {
    BrowserEngine engine;
    QString bundleIdentifier;
};

// The fixed table of the browsers whose front tab the system can ask for its URL, and the query for each.
class WebAppleScriptGenerator {
public:
    // Application name, exactly as the system reports it -> the browser.
    static const QHash<QString, SupportedBrowser>& supportedBrowsers();
    // The bundle identifiers of the table: these applications are always named in clear in an upload.
    static const QSet<QString>& supportedBundleIdentifiers();

    // The query that returns the URL of the browser's front tab (or front document); empty for a name the table
    // lacks. Only a name found in the table is put into the script, so no other text can reach it.
    static QString script(const QString& browserName);
};

} // namespace tarnwell
