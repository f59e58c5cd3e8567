#pragma once

#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/X11Desktop.h"

#include <QPoint>

#include <xcb/xcb.h>

namespace tarnwell::testing {

// Bounds every wait for something the application does. It only limits a failing run: a passing one goes on as soon
// as the thing happened, however loaded the machine is.
inline constexpr int patience = 30000;

// What a user does on the test's display: clicks, typing and focus switches through xdotool, and signing in through
// the application's window, whose items are found over AT-SPI. Each call waits until its action is done and tells
// whether it succeeded. Test thread only.
class DesktopUser {
public:
    explicit DesktopUser(AccessibleTree& accessibility) : accessibility_(accessibility) {}

    static bool click(const QPoint& point);
    static bool typeText(const QString& text);
    // Selects everything in the focused field (Ctrl+A), so that what is typed next replaces it.
    static bool selectAll();
    // Presses a key combination (xdotool's names: "ctrl+2", "Return") in the active window.
    static bool pressKeys(const QString& keys);
    // Makes the window manager focus the window, and waits until it is the active window.
    static bool activate(xcb_window_t window);

    // Waits until the application shows an object that `matches`; none when it does not within the patience.
    std::optional<AccessibleTree::Item> waitForItem(const std::function<bool(const AccessibleTree::Item&)>& matches);
    std::optional<AccessibleTree::Item> waitForItemNamed(const QString& name);
    // Clicks the middle of the object, once the active window holds it: the bounds a program gives its items lag
    // behind where the window manager has put its window for a moment after the window appears.
    bool clickItem(const AccessibleTree::Item& item);

    // Fills in the sign-in screen the window shows and presses Log In: empty when done, else what went wrong.
    QString signIn(const QString& email, const QString& password);

    // The name of the application's object on the accessibility bus (its application name).
    static const QString applicationName;

private:
    // Clicks into the field, waits for it to take the focus, and types the text over what it holds.
    QString fillIn(const AccessibleTree::Item& field, const QString& text);

    AccessibleTree& accessibility_;
    X11Desktop desktop_;
};

} // namespace tarnwell::testing
