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

class ActivityStatsStore;
class AutomationPermissionStore;
class Configuration;
class TimerProtocol;
class TimerProviderProtocol;
class UserDefaults;

// What the main page shows: who is signed in, the connection state, a warning per browser that refused
// Automation, the figures of the last summary and when they were updated. It only reads the stores and follows
// their changes; its links go through the popover. The footer's relative age is refreshed every 60 seconds while
// the timeline runs, which the view keeps to the time the window is shown. Main thread only.
class MainPageViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the popover")
    // The stored "UserName", "User" when absent.
    Q_PROPERTY(QString username READ username NOTIFY usernameChanged)
    Q_PROPERTY(bool isConnectionActive READ isConnectionActive NOTIFY connectionStatusChanged)
    // Why the connection fails; empty while it is active.
    Q_PROPERTY(QString statusText READ statusText NOTIFY connectionStatusChanged)
    // True while the service refuses the credentials: the status line offers "Log in".
    Q_PROPERTY(bool showsLogInLink READ showsLogInLink NOTIFY connectionStatusChanged)
    // One entry per denied browser, oldest refusal first: {"id", "title", "message"}.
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
        UserDefaults& defaults;
        const Configuration& configuration;
        TimerProviderProtocol& timerProvider;
        // The popover's link action: opens the page and puts the window away.
        std::function<void(const QUrl&)> openAndCloseMenu;
        // The popover's sign-out flow.
        std::function<void()> logOut;
        // Opens a URL and leaves the window open.
        std::function<void(const QUrl&)> openURL;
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
    // A warning's "Open Settings": the desktop's privacy settings; the window stays open.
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

    Figures storeFigures() const;
    // The store announces every assignment; these pass on only what changes what the page shows, remembering what
    // was last announced.
    void followUsername();
    void followConnectionStatus();
    void followFigures();
    void refreshFooter();

    ActivityStatsStore& statsStore_;
    AutomationPermissionStore& permissionStore_;
    UserDefaults& defaults_;
    const Configuration& configuration_;
    TimerProviderProtocol& timerProvider_;
    std::function<void(const QUrl&)> openAndCloseMenu_;
    std::function<void()> logOut_;
    std::function<void(const QUrl&)> openURL_;
    QString username_;
    // What the last connection and statistics announcements told; the getters read the stores themselves.
    ConnectionStatus shownStatus_;
    Figures shownFigures_;
    QString footerText_;
    // Set exactly while the timeline runs.
    std::unique_ptr<TimerProtocol> timelineTimer_;
};

} // namespace tarnwell
