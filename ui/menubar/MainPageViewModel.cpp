/*
 * Turns the stats store, the permission store and the account into the main page's texts, ring
 * fractions and warnings. Getters read the stores live; the shown copies of status and figures
 * exist only to emit a change signal when the store's values really differ. The footer text is
 * cached and rebuilt on lastUpdated changes and on each timeline tick while the timer runs.
 * Accessibility state for the warnings comes from two asynchronous sources, a check when browsers
 * first become denied and the user's switch request, and a counter lets the switch win over a
 * check started before it.
 */
#include "ui/menubar/MainPageViewModel.h"

#include "sync/activity/ActivityStatsStore.h"
#include "sync/auth/AccountState.h"
#include "tracking/configuration/Configuration.h"
#include "tracking/services/TimerProviderProtocol.h"
#include "tracking/web/AutomationPermissionStore.h"
#include "tracking/services/AccessibilitySwitchProtocol.h"
#include "ui/menubar/HoursMinutesText.h"

#include <QCoroTask>
#include <QVariantMap>

namespace tarnwell {

namespace {

// Shown where a figure is absent; it is the same text hoursMinutesText gives for a duration it
// cannot show.
const QString missingFigure = QStringLiteral("---");
const QString emDash = QStringLiteral("\u2014");

QString countText(std::optional<qint64> count) {
    return count ? QString::number(*count) : missingFigure;
}

} // namespace

MainPageViewModel::MainPageViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), statsStore_(dependencies.statsStore), permissionStore_(dependencies.permissionStore),
      account_(dependencies.account), configuration_(dependencies.configuration),
      timerProvider_(dependencies.timerProvider), openAndCloseMenu_(std::move(dependencies.openAndCloseMenu)),
      logOut_(std::move(dependencies.logOut)), accessibilitySwitch_(dependencies.accessibilitySwitch),
      username_(account_.userName().value_or(QStringLiteral("User"))), shownStatus_(statsStore_.connectionStatus()),
      shownFigures_(storeFigures()) {
    // Filled once here with nothing connected yet; after this the footer changes only through
    // refreshFooter.
    refreshFooter();

    connect(&account_, &AccountState::userNameChanged, this, &MainPageViewModel::followUsername);
    connect(&statsStore_, &ActivityStatsStore::connectionStatusChanged, this,
            &MainPageViewModel::followConnectionStatus);
    // Each of the six figure signals calls followFigures, which compares the whole set with the
    // one last shown, so statisticsChanged fires only when some figure really differs.
    for (const auto figureChanged :
         {&ActivityStatsStore::totalTimeSecondsChanged, &ActivityStatsStore::productivityRatioChanged,
          &ActivityStatsStore::activeHushletsCountChanged, &ActivityStatsStore::scheduledHushletsCountChanged,
          &ActivityStatsStore::validHabitSuggestionsCountChanged,
          &ActivityStatsStore::validHushletSuggestionsCountChanged})
        connect(&statsStore_, figureChanged, this, &MainPageViewModel::followFigures);
    // A new last-updated time also moves the expected time of the first data, so both footer texts follow it.
    connect(&statsStore_, &ActivityStatsStore::lastUpdatedChanged, this, &MainPageViewModel::refreshFooter);
    connect(&permissionStore_, &AutomationPermissionStore::deniedBrowsersChanged, this,
            &MainPageViewModel::followDeniedBrowsers);
    // Reads the initial denied list once: if browsers are already denied, this starts the
    // accessibility check and sets hadDeniedBrowsers_.
    followDeniedBrowsers();
}

MainPageViewModel::~MainPageViewModel() = default;

QString MainPageViewModel::username() const {
    return username_;
}

bool MainPageViewModel::isConnectionActive() const {
    return statsStore_.connectionStatus().isActive();
}

QString MainPageViewModel::statusText() const {
    const std::optional<APIFailureReason>& error = statsStore_.connectionStatus().error;
    if (!error)
        return {};
    // The three known reasons have fixed translated texts; message breaks out of the switch and
    // shows the failure's own text.
    switch (error->reasonCase) {
    case APIFailureReason::notAuthenticated:
        return tr("Not authenticated");
    case APIFailureReason::serverError:
        return tr("Server error");
    case APIFailureReason::networkUnavailable:
        return tr("Network unavailable");
    case APIFailureReason::message:
        break;
    }
    return error->text;
}

bool MainPageViewModel::showsLogInLink() const {
    const std::optional<APIFailureReason>& error = statsStore_.connectionStatus().error;
    return error && error->reasonCase == APIFailureReason::notAuthenticated;
}

// One map per denied browser, with id, title and message keys for the view; the message depends on
// the current accessibility state.
QVariantList MainPageViewModel::automationWarnings() const {
    QVariantList warnings;
    for (const DeniedBrowser& browser : permissionStore_.deniedBrowserList()) {
        warnings.append(QVariantMap{
            {QStringLiteral("id"), browser.bundleIdentifier},
            {QStringLiteral("title"), tr("Web tracking paused for %1").arg(browser.appName)},
            {QStringLiteral("message"), automationWarningMessage(browser.appName)},
        });
    }
    return warnings;
}

QString MainPageViewModel::automationWarningMessage(const QString& appName) const {
    // notKnownOn breaks out of the switch to the generic text, which asks for accessibility before
    // the browser starts.
    switch (accessibility_) {
    case Accessibility::notKnownOn:
        break;
    case Accessibility::on:
        return tr("Accessibility is on. Restart %1 to resume web tracking.").arg(appName);
    case Accessibility::couldNotSwitch:
        return tr("Accessibility could not be switched on: the session's accessibility bus (at-spi2-core) did not "
                  "answer.");
    }
    return tr("Tarnwell needs the desktop's accessibility on before %1 starts.").arg(appName);
}

QString MainPageViewModel::screenTimePrimaryText() const {
    const std::optional<qint64> total = statsStore_.totalTimeSeconds();
    // The store's seconds are whole, so only the minutes' remainder is dropped: 3725 gives "1h
    // 2m".
    return total ? hoursMinutesText(static_cast<double>(*total)) : missingFigure;
}

double MainPageViewModel::screenTimeRingProgress() const {
    // No ratio draws an empty ring rather than hiding it.
    return statsStore_.productivityRatio().value_or(0);
}

QString MainPageViewModel::screenTimeSubtitleText() const {
    if (!statsStore_.productivityRatio())
        return emDash;
    return tr("%1 productive").arg(statsStore_.productivityText());
}

QString MainPageViewModel::toolsPrimaryText() const {
    return tr("%1 active").arg(countText(statsStore_.activeHushletsCount()));
}

double MainPageViewModel::toolsRingProgress() const {
    const auto active = static_cast<double>(statsStore_.activeHushletsCount().value_or(0));
    const auto scheduled = static_cast<double>(statsStore_.scheduledHushletsCount().value_or(0));
    const double sum = active + scheduled;
    // The share of active among active plus scheduled: 3 active and 1 scheduled give 0.75. Missing
    // counts are taken as zero, and a sum below 1 gives 0 instead of a division by zero.
    return sum < 1 ? 0 : active / sum;
}

QString MainPageViewModel::toolsSubtitleText() const {
    return tr("%1 scheduled").arg(countText(statsStore_.scheduledHushletsCount()));
}

QString MainPageViewModel::suggestionsTitleText() const {
    const std::optional<qint64> total = statsStore_.totalSuggestionsCount();
    if (!total)
        return tr("%1 suggestions").arg(emDash);
    // The singular only for exactly one; zero and every other count use the plural.
    return *total == 1 ? tr("%1 suggestion").arg(*total) : tr("%1 suggestions").arg(*total);
}

double MainPageViewModel::suggestionsRingProgress() const {
    const std::optional<qint64> total = statsStore_.totalSuggestionsCount();
    if (!total || *total < 1)
        return 0;
    // The share of habit suggestions in the store's total: 2 of 8 gives 0.25. A zero or missing
    // total gives 0.
    return static_cast<double>(statsStore_.validHabitSuggestionsCount().value_or(0)) / static_cast<double>(*total);
}

QString MainPageViewModel::suggestionsBreakdownText() const {
    return statsStore_.suggestionsBreakdownText();
}

void MainPageViewModel::setTimelineRunning(bool running) {
    // A call with the state already in place is ignored, so the timer is never made twice.
    if (running == isTimelineRunning())
        return;
    if (running) {
        // Refreshed at once, so the footer is current when the page shows rather than one interval
        // later.
        refreshFooter();
        timelineTimer_ = timerProvider_.scheduledTimer(timelineIntervalSeconds, true, [this] { refreshFooter(); });
    } else {
        timelineTimer_.reset(); // destroying the timer invalidates it
    }
    emit isTimelineRunningChanged();
}

QUrl MainPageViewModel::rootURL() const {
    return configuration_.rootURL();
}

QUrl MainPageViewModel::hushletSettingsURL() const {
    return configuration_.hushletSettingsURL();
}

QUrl MainPageViewModel::suggestionsURL() const {
    return configuration_.suggestionsURL();
}

void MainPageViewModel::openAndCloseMenu(const QUrl& url) {
    openAndCloseMenu_(url);
}

void MainPageViewModel::logOut() {
    logOut_();
}

void MainPageViewModel::openAutomationSettings() {
    // One switch request at a time; a tap while one runs is ignored.
    if (isSwitchingAccessibility_)
        return;
    isSwitchingAccessibility_ = true;
    // Counted before starting, so an isOn check already in flight sees a different count and drops
    // its answer, leaving the switch's outcome in place.
    ++accessibilitySwitches_;
    QCoro::connect(accessibilitySwitch_.switchOn(), this, [this](bool isOn) {
        isSwitchingAccessibility_ = false;
        applyAccessibility(isOn ? Accessibility::on : Accessibility::couldNotSwitch);
    });
}

void MainPageViewModel::followDeniedBrowsers() {
    const bool hasDeniedBrowsers = !permissionStore_.deniedBrowsers().isEmpty();
    // The check runs only on the change from no denied browser to some; later changes to the list
    // just refresh the warnings.
    const bool isNewlyDenied = hasDeniedBrowsers && !hadDeniedBrowsers_;
    hadDeniedBrowsers_ = hasDeniedBrowsers;
    if (isNewlyDenied) {
        QCoro::connect(accessibilitySwitch_.isOn(), this,
                       [this, switchesBefore = accessibilitySwitches_](std::optional<bool> isOn) {
                           // A session that could not be asked keeps what the warnings say.
                           if (isOn && switchesBefore == accessibilitySwitches_)
                               applyAccessibility(*isOn ? Accessibility::on : Accessibility::notKnownOn);
                       });
    }
    emit automationWarningsChanged();
}

void MainPageViewModel::applyAccessibility(Accessibility accessibility) {
    if (accessibility == accessibility_)
        return;
    accessibility_ = accessibility;
    emit automationWarningsChanged();
}

MainPageViewModel::Figures MainPageViewModel::storeFigures() const {
    return {.totalTimeSeconds = statsStore_.totalTimeSeconds(),
            .productivityRatio = statsStore_.productivityRatio(),
            .activeHushletsCount = statsStore_.activeHushletsCount(),
            .scheduledHushletsCount = statsStore_.scheduledHushletsCount(),
            .validHabitSuggestionsCount = statsStore_.validHabitSuggestionsCount(),
            .validHushletSuggestionsCount = statsStore_.validHushletSuggestionsCount()};
}

void MainPageViewModel::followUsername() {
    // An account without a name shows as "User", the same text the constructor uses.
    QString username = account_.userName().value_or(QStringLiteral("User"));
    if (username == username_)
        return;
    username_ = std::move(username);
    emit usernameChanged();
}

void MainPageViewModel::followConnectionStatus() {
    // Compared with the copy last shown, so a store signal that leaves the status as shown emits
    // nothing.
    if (statsStore_.connectionStatus() == shownStatus_)
        return;
    shownStatus_ = statsStore_.connectionStatus();
    emit connectionStatusChanged();
}

void MainPageViewModel::followFigures() {
    Figures figures = storeFigures();
    if (figures == shownFigures_)
        return;
    shownFigures_ = std::move(figures);
    emit statisticsChanged();
}

void MainPageViewModel::refreshFooter() {
    const std::optional<QString> lastUpdated = statsStore_.lastUpdatedText();
    // Once a last-updated text exists, the footer reads "Updated …"; before that, it gives the
    // time the first data is expected.
    QString text = lastUpdated ? tr("Updated %1").arg(*lastUpdated)
                               : tr("First data expected by %1").arg(statsStore_.firstDataExpectedText());
    if (text == footerText_)
        return;
    footerText_ = std::move(text);
    emit footerTextChanged();
}

} // namespace tarnwell
