#pragma once

#include "sync/auth/AccountState.h"
#include "tests/support/FakeAccessibilitySwitch.h"
#include "tests/support/FakeAuthController.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/RecordedDesktop.h"
#include "tracking/configuration/Configuration.h"
#include "tracking/configuration/UserDefaults.h"
#include "ui/menubar/MenuBarViewModel.h"

#include <QAction>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

namespace tarnwell::gallery {

// One state of the window: its settings, a coordinator and sign-in that only pretend, and the popover shown in a
// window of its own. The test fakes stand in for the service.
class GalleryScene {
public:
    // Signed in as "ada@example.com", or signed out.
    explicit GalleryScene(bool signedIn);

    testing::FakeUserActivityController& tracking() { return tracking_; }
    testing::FakeAuthController& auth() { return auth_; }
    UserDefaults& defaults() { return defaults_; }
    testing::FakeAccessibilitySwitch& accessibility() { return accessibility_; }
    MenuBarViewModel& popover() { return *popover_; }
    // None before show().
    QQuickWindow* window() { return window_.get(); }

    // Gives the account menu the application's update command, as where the desktop has no tray.
    void offerUpdateCommand() { popover_->setUpdateCommand(&updateCommand_); }

    // Shows the popover in its window; the window is the scene's.
    QQuickWindow* show(QQmlEngine& engine);

private:
    QTemporaryDir dir_;
    UserDefaults defaults_{dir_.filePath(QStringLiteral("settings.ini"))};
    AccountState account_{defaults_};
    std::unique_ptr<Configuration> configuration_;
    testing::FakeAuthController auth_;
    testing::FakeUserActivityController tracking_;
    testing::ManualTimerProvider timers_;
    testing::RecordedDesktop desktop_;
    testing::FakeAccessibilitySwitch accessibility_;
    QAction updateCommand_{QStringLiteral("Check for Updates\u2026")};
    std::unique_ptr<MenuBarViewModel> popover_;
    std::unique_ptr<QQuickWindow> window_;
};

} // namespace tarnwell::gallery
