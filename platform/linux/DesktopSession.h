#pragma once

#include <QString>

namespace tarnwell {

// The kinds of desktop session tracking knows how to listen to, each with its own source of the frontmost
// application and of the user's idle time.
enum class DesktopSession {
    // X11 with an EWMH window manager (XInput 2 for input).
    x11,
    // Wayland sessions of GNOME Shell (its extension, Mutter's idle monitor), of KDE Plasma (a KWin script, KWin's
    // idle protocol), and of every other compositor (wlroots' foreign-toplevel management and the idle protocols).
    gnome,
    kde,
    wlroots,
};

// The session from its environment: XDG_SESSION_TYPE, WAYLAND_DISPLAY and XDG_CURRENT_DESKTOP. A Wayland session
// is never read through Xwayland, which sees only the X11 programs of the session.
DesktopSession desktopSession(const QString& sessionType, const QString& waylandDisplay,
                              const QString& currentDesktop);
// The session of this process's environment.
DesktopSession currentDesktopSession();

// Its name for the log.
QString describe(DesktopSession session);

} // namespace tarnwell
