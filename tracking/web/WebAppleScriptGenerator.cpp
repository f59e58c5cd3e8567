#include "tracking/web/WebAppleScriptGenerator.h"

namespace tarnwell {

const QHash<QString, SupportedBrowser>& WebAppleScriptGenerator::supportedBrowsers() {
    static const QHash<QString, SupportedBrowser> browsers{
        {QStringLiteral("Google Chrome"), {BrowserEngine::blink, QStringLiteral("com.google.Chrome")}},
        {QStringLiteral("Google Chrome Canary"), {BrowserEngine::blink, QStringLiteral("com.google.Chrome.canary")}},
        {QStringLiteral("Brave Browser"), {BrowserEngine::blink, QStringLiteral("com.brave.Browser")}},
        {QStringLiteral("Opera"), {BrowserEngine::blink, QStringLiteral("com.operasoftware.Opera")}},
        {QStringLiteral("Opera GX"), {BrowserEngine::blink, QStringLiteral("com.operasoftware.OperaGX")}},
        {QStringLiteral("Microsoft Edge"), {BrowserEngine::blink, QStringLiteral("com.microsoft.edgemac")}},
        {QStringLiteral("Vivaldi"), {BrowserEngine::blink, QStringLiteral("com.vivaldi.Vivaldi")}},
        {QStringLiteral("Safari"), {BrowserEngine::webkit, QStringLiteral("com.apple.Safari")}},
    };
    return browsers;
}

const QSet<QString>& WebAppleScriptGenerator::supportedBundleIdentifiers() {
    static const QSet<QString> identifiers = [] {
        QSet<QString> set;
        for (const SupportedBrowser& browser : supportedBrowsers())
            set.insert(browser.bundleIdentifier);
        return set;
    }();
    return identifiers;
}

QString WebAppleScriptGenerator::script(const QString& browserName) {
    const auto browser = supportedBrowsers().constFind(browserName);
    if (browser == supportedBrowsers().cend())
        return {};

    static const QString prefix = QStringLiteral("    tell application \"");
    static const QString blinkTail = QStringLiteral("\"\n"
                                                    "        if ((count of windows) > 0) then\n"
                                                    "            return URL of active tab of front window\n"
                                                    "        end if\n"
                                                    "    end tell");
    static const QString webkitTail = QStringLiteral("\"\n"
                                                     "        if ((count of documents) > 0) then\n"
                                                     "            return URL of front document\n"
                                                     "        end if\n"
                                                     "    end tell");
    return prefix + browser.key() + (browser->engine == BrowserEngine::webkit ? webkitTail : blinkTail);
}

} // namespace tarnwell
