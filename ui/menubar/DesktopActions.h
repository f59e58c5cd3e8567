#pragma once

#include <QUrl>

#include <functional>

namespace tarnwell {

// What the window's views ask of the desktop and of the application around them. The application fills it from
// the tray icon, the window and the quit path; tests and the gallery record the calls instead.
struct DesktopActions {
    // Opens the URL with the desktop's default handler (the browser for web pages).
    std::function<void(const QUrl&)> openURL;
    // Opens or closes the menu-bar window as a click on the tray icon would.
    std::function<void()> toggleMenuBarExtraWindow;
    // The sign-in screen's minimise button: closes the window under the tray icon; minimises it where there is no
    // tray (it stays in the taskbar, where the user finds it again).
    std::function<void()> minimizeWindow;
    // Puts the application away so the program that opened a URL comes to the front: closes the window under the
    // tray icon, and leaves a window that no icon could bring back as it is.
    std::function<void()> hideApplication;
    // Asks the application to quit; the quit path flushes tracking first.
    std::function<void()> terminate;
};

} // namespace tarnwell
