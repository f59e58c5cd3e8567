/*
 * Maps a Linux application identity, compared in lower case, to the fixed name and identifier the
 * tracking code uses, through one static hash table built on the first call. Several keys share
 * one pair, so a packaged desktop id, its channel variants and the sandboxed app id of the same
 * program all resolve to the same RunningApplication.
 */
#include "platform/x11/LinuxApplicationIdentity.h"

#include <QHash>

namespace tarnwell::LinuxApplicationIdentity {

std::optional<RunningApplication> knownApplication(const QString& linuxIdentity) {
    struct Known {
        QString name;
        QString identifier;
    };
    // These locals only seed the table. The static is initialized once, so on later calls they are
    // built again but go unused.
    const Known chrome{QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")};
    const Known canary{QStringLiteral("Google Chrome Canary"), QStringLiteral("com.google.Chrome.canary")};
    const Known brave{QStringLiteral("Brave Browser"), QStringLiteral("com.brave.Browser")};
    const Known opera{QStringLiteral("Opera"), QStringLiteral("com.operasoftware.Opera")};
    const Known edge{QStringLiteral("Microsoft Edge"), QStringLiteral("com.microsoft.edgemac")};
    const Known vivaldi{QStringLiteral("Vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")};
    const Known spotify{QStringLiteral("Spotify"), QStringLiteral("com.spotify.client")};
    // Keys in lower case: the Debian/vendor package's desktop id and WM_CLASS, and the Flatpak app id.
    static const QHash<QString, Known> table{
        {QStringLiteral("google-chrome"), chrome},
        {QStringLiteral("google-chrome-stable"), chrome},
        {QStringLiteral("com.google.chrome"), chrome},
        {QStringLiteral("google-chrome-unstable"), canary},
        {QStringLiteral("google-chrome-canary"), canary},
        {QStringLiteral("brave-browser"), brave},
        {QStringLiteral("brave-browser-stable"), brave},
        {QStringLiteral("com.brave.browser"), brave},
        {QStringLiteral("opera"), opera},
        {QStringLiteral("com.opera.opera"), opera},
        {QStringLiteral("microsoft-edge"), edge},
        {QStringLiteral("microsoft-edge-stable"), edge},
        {QStringLiteral("com.microsoft.edge"), edge},
        {QStringLiteral("vivaldi-stable"), vivaldi},
        {QStringLiteral("vivaldi"), vivaldi},
        {QStringLiteral("com.vivaldi.vivaldi"), vivaldi},
        {QStringLiteral("spotify"), spotify},
        {QStringLiteral("com.spotify.client"), spotify},
    };
    // Lower-casing the input lets an identity written in any case find its lower-case key.
    const auto known = table.constFind(linuxIdentity.toLower());
    if (known == table.constEnd())
        return std::nullopt;
    // The result carries the table entry's name and identifier, in that order.
    return RunningApplication{known->name, known->identifier};
}

} // namespace tarnwell::LinuxApplicationIdentity
