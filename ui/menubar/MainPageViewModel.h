#pragma once

#include "sync/activity/ConnectionStatus.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwell {

class AccessibilitySwitchProtocol;
class AccountState;
class ActivityStatsStore;
class AutomationPermissionStore;
class Configuration;
class TimerProtocol;
class TimerProviderProtocol;

// What the main page shows: who is signed in, the connection state, a warning per browser that refused to answer
// web tracking's query, the figures of the last summary and when they were updated. It only reads the stores and
// follows their changes; its links go through the popover. A browser answers only when the desktop's accessibility
// was on when it started, so the warnings' action switches accessibility on and the warnings then ask for a
// restart of the browser; the refusal itself goes only when the browser answers. The footer's relative age is
// refreshed every 60 seconds while the timeline runs, which the view keeps to the time the window is shown. Main
// thread only.
class MainPageViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the popover")
    // The account's stored name, "User" when none is stored.
    Q_PROPERTY(QString username READ username NOTIFY usernameChanged)
    Q_PROPERTY(bool isConnectionActive READ isConnectionActive NOTIFY connectionStatusChanged)
    // Why the connection fails; empty while it is active.
    Q_PROPERTY(QString statusText READ statusText NOTIFY connectionStatusChanged)
    // True while the service refuses the credentials: the status line offers "Log in".
    Q_PROPERTY(bool showsLogInLink READ showsLogInLink NOTIFY connectionStatusChanged)
    // One entry per denied browser, oldest refusal first: {"id", "title", "message"}. The message says what the
    // user can do, following the accessibility switch: switch it on, restart the browser, or that switching failed.
    Q_PROPERTY(QVariantList automationWarnings READ automationWarnings NOTIFY automationWarningsChanged)
    // The figures of the last summary. A missing figure reads "---" (a missing ratio "—") and leaves its ring
    // empty. Screen Time: "25h 1m"; its ring is the productivity ratio, its subtitle "82% productive".
    Q_PROPERTY(QString screenTimePrimaryText READ screenTimePrimaryText NOTIFY statisticsChanged)
    Q_PROPERTY(double screenTimeRingProgress READ screenTimeRingProgress NOTIFY statisticsChanged)
    Q_PROPERTY(QString screenTimeSubtitleText READ screenTimeSubtitleText NOTIFY statisticsChanged)
    // Tools: "3 active", "1 scheduled"; the ring is the active share of both counts, 0 while they sum below 1.
    Q_PROPERTY(QString toolsPrimaryText READ toolsPrimaryText NOTIFY statisticsChanged)
    Q_PROPERTY(double toolsRingProgress READ toolsRingProgress NOTIFY statisticsChanged)
    Q_PROPERTY(QString toolsSubtitleText READ toolsSubtitleText NOTIFY statisticsChanged)
    // "1 suggestion", "4 suggestions", "— suggestions" without counts; the ring is the behaviour share of the
    // total, 0 while the total is below 1.
    Q_PROPERTY(QString suggestionsTitleText READ suggestionsTitleText NOTIFY statisticsChanged)
    Q_PROPERTY(double suggestionsRingProgress READ suggestionsRingProgress NOTIFY statisticsChanged)
    Q_PROPERTY(QString suggestionsBreakdownText READ suggestionsBreakdownText NOTIFY statisticsChanged)
    // "Updated 5 min ago", or "First data expected by 2:10pm" before the first summary.
    Q_PROPERTY(QString footerText READ footerText NOTIFY footerTextChanged)
    // While true the footer is refreshed every 60 seconds; starting it refreshes the footer at once.
    Q_PROPERTY(bool isTimelineRunning READ isTimelineRunning WRITE setTimelineRunning NOTIFY isTimelineRunningChanged)
    Q_PROPERTY(QUrl rootURL READ rootURL CONSTANT)
    Q_PROPERTY(QUrl hushletSettingsURL READ hushletSettingsURL CONSTANT)
    Q_PROPERTY(QUrl suggestionsURL READ suggestionsURL CONSTANT)

public:
    static constexpr double timelineIntervalSeconds = 60;

    struct Dependencies {
        ActivityStatsStore& statsStore;
        AutomationPermissionStore& permissionStore;
        AccountState& account;
        const Configuration& configuration;
        TimerProviderProtocol& timerProvider;
        // The popover's link action: opens the page and puts the window away.
        std::function<void(const QUrl&)> openAndCloseMenu;
        // The popover's sign-out flow.
        std::function<void()> logOut;
        // The session's accessibility, which the warnings' action switches on.
        AccessibilitySwitchProtocol& accessibilitySwitch;
    };

    explicit MainPageViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~MainPageViewModel() override;

    QString username() const;
    bool isConnectionActive() const;
    QString statusText() const;
    bool showsLogInLink() const;
    QVariantList automationWarnings() const;
    QString screenTimePrimaryText() const;
    double screenTimeRingProgress() const;
    QString screenTimeSubtitleText() const;
    QString toolsPrimaryText() const;
    double toolsRingProgress() const;
    QString toolsSubtitleText() const;
    QString suggestionsTitleText() const;
    double suggestionsRingProgress() const;
    QString suggestionsBreakdownText() const;
    const QString& footerText() const { return footerText_; }
    bool isTimelineRunning() const { return timelineTimer_ != nullptr; }
    void setTimelineRunning(bool running);
    QUrl rootURL() const;
    QUrl hushletSettingsURL() const;
    QUrl suggestionsURL() const;

    Q_INVOKABLE void openAndCloseMenu(const QUrl& url);
    // The status line's "Log in": signs out completely, so the sign-in screen shows.
    Q_INVOKABLE void logOut();
    // A warning's "Open Settings": switches the session's accessibility on, which no settings page of the desktop
    // offers as such; the window stays open. A press while a switch is under way does nothing.
    Q_INVOKABLE void openAutomationSettings();

signals:
    void usernameChanged();
    void connectionStatusChanged();
    void automationWarningsChanged();
    void statisticsChanged();
    void footerTextChanged();
    void isTimelineRunningChanged();

private:
    // The store's figures that the statistics texts and rings are made of.
    struct Figures {
        std::optional<qint64> totalTimeSeconds;
        std::optional<double> productivityRatio;
        std::optional<qint64> activeHushletsCount;
        std::optional<qint64> scheduledHushletsCount;
        std::optional<qint64> validHabitSuggestionsCount;
        std::optional<qint64> validHushletSuggestionsCount;

        bool operator==(const Figures&) const = default;
    };

    // What is known of the session's accessibility; it decides the warnings' message.
    enum class Accessibility {
        // Off, or not asked yet, or the session could not be asked.
        notKnownOn,
        on,
        // The last switch failed: the session has no accessibility bus, or it refused.
        couldNotSwitch,
    };

    Figures storeFigures() const;
    QString automationWarningMessage(const QString& appName) const;
    // The first browser to refuse after none did: asks whether accessibility is on, so the warnings ask at once for
    // a restart, or for the switch, whatever the page knew before.
    void followDeniedBrowsers();
    void applyAccessibility(Accessibility accessibility);
    // The store announces every assignment; these pass on only what changes what the page shows, remembering what
    // was last announced.
    void followUsername();
    void followConnectionStatus();
    void followFigures();
    void refreshFooter();

    ActivityStatsStore& statsStore_;
    AutomationPermissionStore& permissionStore_;
    AccountState& account_;
    const Configuration& configuration_;
    TimerProviderProtocol& timerProvider_;
    std::function<void(const QUrl&)> openAndCloseMenu_;
    std::function<void()> logOut_;
    AccessibilitySwitchProtocol& accessibilitySwitch_;
    QString username_;
    // What the last connection and statistics announcements told; the getters read the stores themselves.
    ConnectionStatus shownStatus_;
    Figures shownFigures_;
    // Whether the store listed a browser at its last announcement.
    bool hadDeniedBrowsers_ = false;
    Accessibility accessibility_ = Accessibility::notKnownOn;
    // True from a press until the switch has answered.
    bool isSwitchingAccessibility_ = false;
    // Counts the presses, so an answer to a question asked before the last press is dropped: it may tell a state
    // from before the switch.
    int accessibilitySwitches_ = 0;
    QString footerText_;
    // Set exactly while the timeline runs.
    std::unique_ptr<TimerProtocol> timelineTimer_;
};

} // namespace tarnwell
