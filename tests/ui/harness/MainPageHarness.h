#pragma once

#include "sync/activity/ActivityStatsStore.h"
#include "sync/auth/AccountState.h"
#include "tests/support/FakeAccessibilitySwitch.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ManualTimerProvider.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/web/AutomationPermissionStore.h"
#include "ui/menubar/MainPageViewModel.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tarnwell {
class Configuration;
} // namespace tarnwell

namespace tarnwell::testing {

// The main page's model over stores that the test fills by hand: statistics on a hand-moved clock, denied
// browsers, user defaults in a temporary folder, timers that fire only when told, and a session's accessibility
// that is off until switched on. The popover's link and sign-out actions are only recorded. Main thread.
class MainPageHarness : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tarnwell::MainPageViewModel* viewModel READ viewModel CONSTANT)
    // Every page opened through the popover's link action, oldest first.
    Q_PROPERTY(QStringList openedLinks READ openedLinks NOTIFY recorded)
    Q_PROPERTY(int logOutCount READ logOutCount NOTIFY recorded)

public:
    explicit MainPageHarness(QObject* parent = nullptr);
    ~MainPageHarness() override;

    MainPageViewModel* viewModel() const { return viewModel_.get(); }
    const QStringList& openedLinks() const { return openedLinks_; }
    int logOutCount() const { return logOutCount_; }

    // Applies a reply holding the members present in `summary`: "totalTime", "productivityRatio",
    // "activeHushletsCount", "scheduledHushletsCount", "validHabitSuggestionsCount",
    // "validHushletSuggestionsCount", and "lastUpdatedSecondsAgo" for a last update that long before the clock.
    Q_INVOKABLE void applySummary(const QVariantMap& summary);
    // "notAuthenticated", "serverError", "networkUnavailable", or anything else for the service's message; "active"
    // for a working connection.
    Q_INVOKABLE void setConnectionStatus(const QString& reason, const QString& message = {});
    // Records a refusal `secondsAfterStart` after the clock's time (which stands still).
    Q_INVOKABLE void denyBrowser(const QString& bundleIdentifier, const QString& appName, double secondsAfterStart);
    Q_INVOKABLE void setUsername(const QString& username);
    // From now on the session has no accessibility bus: nothing answers, and switching fails.
    Q_INVOKABLE void removeAccessibilityBus() { accessibility_.state.reset(); }

signals:
    void recorded();

private:
    QTemporaryDir directory_;
    UserDefaults defaults_;
    AccountState account_{defaults_};
    std::unique_ptr<Configuration> configuration_;
    ManualClock clock_;
    ActivityStatsStore stats_;
    AutomationPermissionStore permissions_;
    ManualTimerProvider timers_;
    FakeAccessibilitySwitch accessibility_;
    QStringList openedLinks_;
    int logOutCount_ = 0;
    std::unique_ptr<MainPageViewModel> viewModel_;
};

} // namespace tarnwell::testing
