#pragma once

#include "sync/auth/AccountState.h"
#include "tests/support/FakeAccessibilitySwitch.h"
#include "tests/support/FakeAuthController.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/MenuBarExtra.h"
#include "ui/app/StatusBarIconState.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

namespace tarnwell::testing {

// What the application's scene runs on in a test: settings in a temporary folder, a fake tracking controller and
// sign-in, hand-driven timers, and a delegate whose quit replies are counted; the URLs the window opens are recorded.
// Test thread only.
struct MenuBarExtraDoubles {
    QTemporaryDir dir;
    std::unique_ptr<Configuration> configuration = testConfiguration();
    FakeAuthController auth;
    FakeUserActivityController tracking;
    ManualTimerProvider timers;
    FakeAccessibilitySwitch accessibility;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AccountState> account;
    std::unique_ptr<StatusBarIconState> iconState;
    std::unique_ptr<AppDelegate> delegate;
    int replies = 0;
    QStringList openedURLs;

    MenuBarExtraDoubles() {
        tracking.auth = &auth;
        reset();
    }

    // As at a first launch: no settings, no recorded calls, a sign-in that succeeds.
    void reset() {
        QFile::remove(dir.filePath(QStringLiteral("settings.ini")));
        account.reset();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.ini")));
        account = std::make_unique<AccountState>(*defaults);
        iconState = std::make_unique<StatusBarIconState>(tracking.stats, tracking.permissions);
        replies = 0;
        openedURLs.clear();
        auth.logInFailure.reset();
        delegate = std::make_unique<AppDelegate>(*configuration, timers, [this] { ++replies; });
    }

    // The scene over these doubles; it shows its icon, or its window where there is no tray.
    std::unique_ptr<MenuBarExtra> makeScene() {
        return std::make_unique<MenuBarExtra>(MenuBarExtra::Dependencies{
            .userActivityController = tracking,
            .account = *account,
            .defaults = *defaults,
            .configuration = *configuration,
            .timerProvider = timers,
            .statusBarIconState = *iconState,
            .appDelegate = *delegate,
            .openURL = [this](const QUrl& url) { openedURLs.append(url.toString()); },
            .accessibilitySwitch = accessibility,
            .sessionBus = QDBusConnection::sessionBus(),
        });
    }
};

// Runs what was queued: the window's release after it was hidden is.
inline void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Another window takes the focus, as when the user turns to another application.
inline std::unique_ptr<QWindow> focusAnotherWindow() {
    auto other = std::make_unique<QWindow>();
    other->resize(100, 100);
    other->show();
    other->requestActivate();
    return other;
}

} // namespace tarnwell::testing
