#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

namespace tarnwell::testing {

// How a Chromium shows on the desktop.
struct BrowserAppearance {
    // The class (X11) or app id (Wayland) of its windows, which names the browser it passes for.
    QString windowClass = QStringLiteral("google-chrome");
    // Added to the command line: "--ozone-platform=wayland" for a native Wayland browser.
    QStringList arguments;
    // Added to the test's environment: the display of a compositor the test runs itself.
    QProcessEnvironment environment;
};

// Debian's Chromium on the test's display, looking as Google Chrome looks to the program (its windows' class is
// google-chrome) or as another browser of its family, with a throwaway profile and nothing that reaches the network on
// its own. Accessibility is on for it when asked for (as a screen reader would have it, through the environment) and
// otherwise as the session's accessibility switch stands when the browser starts. The browser ends with this object.
// Test thread only.
class ChromiumBrowser {
public:
    // False when Chromium is not installed.
    static bool isInstalled();

    // Opens the pages as tabs of one window; the first one is the active tab.
    ChromiumBrowser(bool accessibility, const QStringList& urls, const BrowserAppearance& appearance = {});
    ~ChromiumBrowser();

    // The browser's main process, which owns its windows and answers on the accessibility bus.
    qint64 pid() const { return process_.processId(); }
    // The browser's window, once the window manager lists it; none when it did not show within the patience.
    xcb_window_t waitForWindow() const;
    // Stops, and lets go on, the main process (SIGSTOP, SIGCONT): a browser that hangs.
    void pause() const;
    void resume() const;
    // Ends the browser and starts it again on the same profile and pages, as a user restarts it: it reads the
    // session's accessibility switch anew.
    void restart();
    // Opens the page in another window of the same browser process, as "chromium --new-window" does.
    void openWindow(const QString& url);

private:
    QTemporaryDir profile_;
    QProcess process_;
    // The launcher of another window, which hands its page to the running browser and ends.
    QProcess windowLauncher_;
};

} // namespace tarnwell::testing
