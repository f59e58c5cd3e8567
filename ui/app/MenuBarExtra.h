#pragma once

#include "ui/app/MenuBarWindowPlacement.h"
#include "ui/app/StatusNotifierActivation.h"
#include "ui/app/TrayHostWatcher.h"
#include "ui/menubar/MenuBarExtraButton.h"
#include "ui/menubar/MenuBarViewModel.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

class QQmlEngine;
class QQuickWindow;

namespace tarnwell {

class AppDelegate;
class StatusBarIconState;

// The application's scene: the tray icon, whose click opens the menu-bar window under it and closes it again, with
// the application menu ("Open Tarnwell", "Check for Updates…", "Quit") as its context menu; where the tray turns a
// click into that menu (GNOME's AppIndicator), its first item is how the window opens. The icon shows the signed-out
// image while nobody is signed in or while the icon state warns. The window under the icon is a menu: it keeps out of
// the taskbar, goes when it loses the focus and stays against the panel it opened from. Where the desktop has no tray,
// the window opens as a normal window at launch, so the user can always sign in, and closing it ends the program; as
// nothing could bring it back, the window's buttons and links never put it away (minimise minimises it), and its
// account menu offers the update command. A tray that appears later (a panel or shell extension that starts after the
// program) gets the icon then; the normal window already shown stays a normal window until it is closed, and the
// next opening from the icon is a menu. Every window of the program carries its icon. Main thread only.
class MenuBarExtra final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        UserActivityControllerProtocol& userActivityController;
        AccountState& account;
        UserDefaults& defaults;
        const Configuration& configuration;
        TimerProviderProtocol& timerProvider;
        const StatusBarIconState& statusBarIconState;
        AppDelegate& appDelegate;
        // Opens a URL with the desktop's handler.
        std::function<void(const QUrl&)> openURL;
        AccessibilitySwitchProtocol& accessibilitySwitch;
        // The session bus, on which a tray host registers.
        QDBusConnection sessionBus;
    };

    // Everything in `dependencies` must outlive the scene. Shows the icon, or the window where there is no tray.
    explicit MenuBarExtra(Dependencies dependencies, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // Opens the window under the icon, or closes it, as a click on the icon does. Without an icon it does nothing.
    void toggleWindow();
    // Shows the window and brings it to the front: what a second launch of the program asks for.
    void showWindow();

    // None until the desktop has a tray.
    QSystemTrayIcon* trayIcon() { return trayIcon_.get(); }
    QMenu& menu() { return menu_; }
    // Made when it is needed; none before, and none again once it is closed.
    QQuickWindow* window() const { return window_.get(); }

private:
    bool hasIcon() const { return trayIcon_ && trayIcon_->isVisible(); }
    // Shows the icon, made only now: Qt settles on the kind of tray when the first icon is made.
    void showIcon();
    // The tray menu's "Open Tarnwell".
    void openFromMenu();
    // The sign-in screen's minimise button: closes the window under the icon, minimises it without one.
    void minimizeWindow();
    // Puts the window away after a page was opened: closes it under the icon; without an icon, nothing could bring
    // it back, so it stays as it is.
    void hideWindow();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void updateIcon();
    QQuickWindow& ensureWindow();
    // Gives a hidden window the style of the current mode: a frameless window under the icon, or a normal one. A
    // shown window keeps the style it was shown with.
    void prepareToShow();
    // Whether the window is the menu under the icon, not a normal window.
    bool isUnderIcon() const { return placement_.has_value(); }
    // Puts the window under the icon (or above it) where the last opening placed it, for the window's current size.
    void placeUnderIcon();
    void windowActiveChanged();
    void menuHidden();
    void releaseHiddenWindow();

    Dependencies dependencies_;
    MenuBarViewModel popover_;
    QMenu menu_;
    TrayHostWatcher trayHost_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    // Where a StatusNotifierItem host last activated the icon; made with the icon, after Qt's own calls to the host.
    std::optional<StatusNotifierActivation> hostActivation_;
    // What the window was placed against when it last opened under the icon; none for a normal window.
    std::optional<MenuBarWindowAnchor> placement_;
    // The window and the engine of its QML exist only while the window is shown, or about to be.
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<MenuBarExtraButton> button_;
    // The update command, in the tray menu; the window's account menu offers it while there is no tray.
    QAction* updateCommand_ = nullptr;
    // When the window was last closed because it lost the focus: the click on the icon that took the focus away
    // must not open it again.
    QElapsedTimer closedByFocusLoss_;
    // True while the tray menu is shown: from its aboutToShow to its aboutToHide, which a StatusNotifierItem host
    // reports with its AboutToShow call and "closed" event.
    bool menuShown_ = false;
    // True for a window opened from the tray menu until it has had the focus with the menu gone: the menu closing
    // may take the focus from the window just opened from it, which is no sign that the user turned away.
    bool openedFromMenu_ = false;
};

} // namespace tarnwell
