/*
 * Picks the desktop session from three environment strings and names it for the log. Wayland is
 * decided first, then GNOME's and KWin's own checks, with wlroots as the fallback for any other
 * compositor.
 */
#include "platform/linux/DesktopSession.h"

#include "platform/gnome/GnomeShellWorkspace.h"
#include "platform/kde/KWinWorkspace.h"

namespace tarnwell {

DesktopSession desktopSession(const QString& sessionType, const QString& waylandDisplay,
                              const QString& currentDesktop) {
    // Either a "wayland" session type or a set WAYLAND_DISPLAY counts, so a session typed x11 with
    // WAYLAND_DISPLAY set still takes the Wayland branches.
    const bool wayland = sessionType == QLatin1String("wayland") || !waylandDisplay.isEmpty();
    if (!wayland)
        return DesktopSession::x11;
    if (GnomeShellWorkspace::isCurrentDesktop(currentDesktop))
        return DesktopSession::gnome;
    if (KWinWorkspace::isCurrentDesktop(currentDesktop))
        return DesktopSession::kde;
    return DesktopSession::wlroots;
}

DesktopSession currentDesktopSession() {
    return desktopSession(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                          qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

QString describe(DesktopSession session) {
    switch (session) {
    case DesktopSession::x11:
        return QStringLiteral("X11");
    case DesktopSession::gnome:
        return QStringLiteral("GNOME on Wayland");
    case DesktopSession::kde:
        return QStringLiteral("KDE Plasma on Wayland");
    case DesktopSession::wlroots:
        return QStringLiteral("a Wayland compositor");
    }
    return {};
}

} // namespace tarnwell
