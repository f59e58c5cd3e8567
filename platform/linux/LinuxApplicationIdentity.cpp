#include "platform/linux/LinuxApplicationIdentity.h"

#include <QHash>

#include <initializer_list>

namespace tarnwell::LinuxApplicationIdentity {
namespace {

// The supported browsers and music players, for one Linux identity (a desktop-file id, a Flatpak app id or a
// WM_CLASS), ignoring case; none for any other application.
std::optional<RunningApplication> knownApplication(const QString& linuxIdentity) {
    struct Known {
        QString name;
        QString identifier;
    };
    const Known chrome{QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")};
    const Known canary{QStringLiteral("Google Chrome Canary"), QStringLiteral("com.google.Chrome.canary")};
    const Known brave{QStringLiteral("Brave Browser"), QStringLiteral("com.brave.Browser")};
    const Known opera{QStringLiteral("Opera"), QStringLiteral("com.operasoftware.Opera")};
    const Known edge{QStringLiteral("Microsoft Edge"), QStringLiteral("com.microsoft.edgemac")};
    const Known vivaldi{QStringLiteral("Vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")};
    const Known spotify{QStringLiteral("Spotify"), QStringLiteral("com.spotify.client")};
    // Keys in lower case: the Debian/vendor package's desktop id and WM_CLASS, and the Flatpak app id. A browser's
    // test channels (beta, dev, nightly, snapshot) are the browser, except Chrome's unstable channel, which stands
    // where macOS has Canary.
    static const QHash<QString, Known> table{
        {QStringLiteral("google-chrome"), chrome},
        {QStringLiteral("google-chrome-stable"), chrome},
        {QStringLiteral("google-chrome-beta"), chrome},
        {QStringLiteral("com.google.chrome"), chrome},
        {QStringLiteral("google-chrome-unstable"), canary},
        {QStringLiteral("google-chrome-canary"), canary},
        {QStringLiteral("com.google.chromedev"), canary},
        {QStringLiteral("brave-browser"), brave},
        {QStringLiteral("brave-browser-stable"), brave},
        {QStringLiteral("brave-browser-beta"), brave},
        {QStringLiteral("brave-browser-nightly"), brave},
        {QStringLiteral("com.brave.browser"), brave},
        {QStringLiteral("opera"), opera},
        {QStringLiteral("opera-beta"), opera},
        {QStringLiteral("opera-developer"), opera},
        {QStringLiteral("com.opera.opera"), opera},
        {QStringLiteral("microsoft-edge"), edge},
        {QStringLiteral("microsoft-edge-stable"), edge},
        {QStringLiteral("microsoft-edge-beta"), edge},
        {QStringLiteral("microsoft-edge-dev"), edge},
        {QStringLiteral("com.microsoft.edge"), edge},
        {QStringLiteral("vivaldi-stable"), vivaldi},
        {QStringLiteral("vivaldi-snapshot"), vivaldi},
        {QStringLiteral("vivaldi"), vivaldi},
        {QStringLiteral("com.vivaldi.vivaldi"), vivaldi},
        {QStringLiteral("spotify"), spotify},
        {QStringLiteral("com.spotify.client"), spotify},
    };
    const auto known = table.constFind(linuxIdentity.toLower());
    if (known == table.constEnd())
        return std::nullopt;
    return RunningApplication{known->name, known->identifier};
}

std::optional<RunningApplication> firstKnown(std::initializer_list<QString> linuxIdentities) {
    for (const QString& identity : linuxIdentities)
        if (auto known = knownApplication(identity))
            return known;
    return std::nullopt;
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The entry's application, unless one of the identities that tie the window to it is a known application.
RunningApplication applicationOfEntry(const DesktopEntryIndex::Entry& entry,
                                      std::initializer_list<QString> identities) {
    return firstKnown(identities).value_or(RunningApplication{nonEmpty(entry.name), entry.id});
}

} // namespace

RunningApplication applicationOf(const WindowIdentity& window, const DesktopEntryIndex& desktopEntries) {
    auto ownEntry = window.applicationId.isEmpty() ? std::nullopt : desktopEntries.findById(window.applicationId);
    if (!ownEntry)
        ownEntry = desktopEntries.findByWindowClass(window.instance, window.windowClass);
    if (ownEntry)
        return applicationOfEntry(*ownEntry, {ownEntry->id, ownEntry->startupWMClass});
    if (auto known = firstKnown({window.windowClass, window.instance}))
        return *known;
    if (const auto launcher = desktopEntries.findByExecutable(window.executable))
        return applicationOfEntry(*launcher, {launcher->id});
    return {nonEmpty(window.windowClass), nonEmpty(window.windowClass)};
}

} // namespace tarnwell::LinuxApplicationIdentity
