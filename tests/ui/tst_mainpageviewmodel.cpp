/*
 * Tests the main page view model over real stores driven by hand: the activity stats store, the
 * automation permission store, the account defaults, a manual clock and timers, and a fake
 * accessibility switch. Each test builds a MainPageFixture, changes one store and checks that the
 * page's texts, rings and change signals follow. A repeat of the same value must emit nothing. The
 * hoursMinutesText rows pin the duration format and its range limits. In the accessibility tests,
 * Gate holds the switch's answers, so the test sets the order in which they complete.
 */
#include "sync/activity/ActivityStatsStore.h"
#include "sync/auth/AccountState.h"
#include "tests/support/FakeAccessibilitySwitch.h"
#include "tests/support/Gate.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/web/AutomationPermissionStore.h"
#include "ui/menubar/HoursMinutesText.h"
#include "ui/menubar/MainPageViewModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// The defaults key the page reads the account name from; usernameFollowsTheDefaults sets it and
// removes it.
const QString userNameKey = QStringLiteral("UserName");

// The main page over real stores driven by hand, a hand-moved clock and timers, recorded links and a session's
// accessibility that is off until switched on.
struct MainPageFixture {
    // Members are built in declaration order, and page comes last because it is given every store,
    // the timers and the switch above it. Destruction runs in reverse, so the page goes first.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.ini"))};
    AccountState account{defaults};
    std::unique_ptr<Configuration> configuration = testConfiguration();
    ManualClock clock;
    // Reads time from the manual clock, so stored update times and ages move only with
    // clock.advance.
    ActivityStatsStore stats{300, clock.clock()};
    AutomationPermissionStore permissions;
    ManualTimerProvider timers;
    FakeAccessibilitySwitch accessibility;
    // Both callbacks capture this, so the links and log-out count land in this very fixture.
    QList<QUrl> linksOpenedAndClosed;
    int logOutCalls = 0;
    MainPageViewModel page{{.statsStore = stats,
                            .permissionStore = permissions,
                            .account = account,
                            .configuration = *configuration,
                            .timerProvider = timers,
                            .openAndCloseMenu = [this](const QUrl& url) { linksOpenedAndClosed << url; },
                            .logOut = [this] { ++logOutCalls; },
                            .accessibilitySwitch = accessibility}};
};

// Each count may be absent, so a reply can leave out any of the four.
struct Counts {
    std::optional<qint64> active, scheduled, habit, hushlet;
};

// Builds a reply with only the figures the page shows; every other field keeps its default.
ApiActivityUploadResponseData summary(std::optional<qint64> totalTime, std::optional<double> ratio, Counts counts) {
    ApiActivityUploadResponseData reply;
    reply.totalTime = totalTime;
    reply.productivityRatio = ratio;
    reply.activeHushletsCount = counts.active;
    reply.scheduledHushletsCount = counts.scheduled;
    reply.validHabitSuggestionsCount = counts.habit;
    reply.validHushletSuggestionsCount = counts.hushlet;
    return reply;
}

// Gives an empty string when there is no warning: value(0) on an empty list is an invalid variant,
// and its map and message are empty too.
QString firstWarningMessage(const MainPageViewModel& page) {
    return page.automationWarnings().value(0).toMap().value(QStringLiteral("message")).toString();
}

} // namespace

class MainPageViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // hoursMinutesText truncates toward zero into hours and minutes, never days. It gives --- for
    // NaN, the infinities and anything outside the signed 64-bit range. For example, 90061 is
    // 25×3600 + 60 + 1, so 25h 1m; -3661.9 truncates to -3661, so -1h -1m.
    void hoursMinutesTextOfSeconds_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // 2^63, one past the largest signed 64-bit integer; the double just below it is the
        // largest that fits.
        constexpr double twoTo63 = 9223372036854775808.0;
        QTest::newRow("zero") << 0.0 << "0h 0m";
        QTest::newRow("59 s") << 59.0 << "0h 0m";
        QTest::newRow("fraction dropped") << 59.9 << "0h 0m";
        QTest::newRow("3599 s") << 3599.0 << "0h 59m";
        QTest::newRow("one hour") << 3600.0 << "1h 0m";
        QTest::newRow("a day, an hour, a minute, a second") << 90061.0 << "25h 1m";
        QTest::newRow("hours never become days") << 360000.0 << "100h 0m";
        QTest::newRow("negative, toward zero") << -3661.9 << "-1h -1m";
        // Just below 2^63 is 9223372036854774784 seconds, which is 2562047788015215 hours with 784
        // seconds left, so 13 minutes.
        QTest::newRow("largest that fits") << std::nextafter(twoTo63, 0.0) << "2562047788015215h 13m";
        // -2^63 itself fits. 2562047788015215 hours leave -1808 seconds, so -30 minutes.
        QTest::newRow("smallest that fits") << -twoTo63 << "-2562047788015215h -30m";
        QTest::newRow("2^63") << twoTo63 << "---";
        QTest::newRow("1e19") << 1e19 << "---";
        QTest::newRow("-1e19") << -1e19 << "---";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "---";
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << "---";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "---";
    }

    void hoursMinutesTextOfSeconds() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(hoursMinutesText(seconds), text);
    }

    // Each row pairs a reply with every text and ring the page derives from it; missing figures
    // show as --- or a dash.
    void figuresOfTheSummary_data() {
        QTest::addColumn<ApiActivityUploadResponseData>("reply");
        QTest::addColumn<QString>("screenTime");
        QTest::addColumn<double>("screenTimeRing");
        QTest::addColumn<QString>("screenTimeSubtitle");
        QTest::addColumn<QString>("tools");
        QTest::addColumn<double>("toolsRing");
        QTest::addColumn<QString>("toolsSubtitle");
        QTest::addColumn<QString>("suggestionsTitle");
        QTest::addColumn<double>("suggestionsRing");
        QTest::addColumn<QString>("breakdown");

        QTest::newRow("no summary") << ApiActivityUploadResponseData{} << "---" << 0.0 << "\u2014" << "--- active"
                                    << 0.0 << "--- scheduled" << "\u2014 suggestions" << 0.0
                                    << "\u2014 behavior suggestions | \u2014 tool suggestions";
        // The tools ring is active over active plus scheduled, 3/(3+1) = 0.75. Suggestions total
        // 1+3 = 4, and their ring is the behaviour share, 1/4 = 0.25. A count of 1 takes the
        // singular.
        QTest::newRow("every figure") << summary(90061, 0.82, {3, 1, 1, 3}) << "25h 1m" << 0.82 << "82% productive"
                                      << "3 active" << 0.75 << "1 scheduled" << "4 suggestions" << 0.25
                                      << "1 behavior suggestion | 3 tool suggestions";
        // All zeros give zero rings rather than dividing by zero.
        QTest::newRow("all zero") << summary(0, 0.0, {0, 0, 0, 0}) << "0h 0m" << 0.0 << "0% productive" << "0 active"
                                  << 0.0 << "0 scheduled" << "0 suggestions" << 0.0
                                  << "0 behavior suggestions | 0 tool suggestions";
        // A missing count is taken as zero in the rings: active 2 with scheduled missing gives
        // 1.0, and one behaviour suggestion alone gives 1.0 and the title 1 suggestion.
        QTest::newRow("scheduled missing, one suggestion")
            << summary(std::nullopt, std::nullopt, {2, std::nullopt, 1, std::nullopt}) << "---" << 0.0 << "\u2014"
            << "2 active" << 1.0 << "--- scheduled" << "1 suggestion" << 1.0
            << "1 behavior suggestion | \u2014 tool suggestions";
        QTest::newRow("active and behaviour counts missing")
            << summary(3599, 1.0, {std::nullopt, 2, std::nullopt, 5}) << "0h 59m" << 1.0 << "100% productive"
            << "--- active" << 0.0 << "2 scheduled" << "5 suggestions" << 0.0
            << "\u2014 behavior suggestions | 5 tool suggestions";
    }

    // What the page shows comes from the store as it changes: applied after the page is made, and a reply
    // without figures empties it again.
    void figuresOfTheSummary() {
        QFETCH(ApiActivityUploadResponseData, reply);
        MainPageFixture fixture;
        MainPageViewModel& page = fixture.page;
        // A first reply with other figures goes in before the spy, so the row's reply is always a
        // change and must announce statisticsChanged.
        fixture.stats.apply(summary(1, 0.5, {7, 7, 7, 7}));
        QSignalSpy changes(&page, &MainPageViewModel::statisticsChanged);

        fixture.stats.apply(reply);
        QVERIFY(!changes.isEmpty());
        QTEST(page.screenTimePrimaryText(), "screenTime");
        QTEST(page.screenTimeRingProgress(), "screenTimeRing");
        QTEST(page.screenTimeSubtitleText(), "screenTimeSubtitle");
        QTEST(page.toolsPrimaryText(), "tools");
        QTEST(page.toolsRingProgress(), "toolsRing");
        QTEST(page.toolsSubtitleText(), "toolsSubtitle");
        QTEST(page.suggestionsTitleText(), "suggestionsTitle");
        QTEST(page.suggestionsRingProgress(), "suggestionsRing");
        QTEST(page.suggestionsBreakdownText(), "breakdown");

        // The store announces every assignment; the same figures again change nothing on the page.
        changes.clear();
        fixture.stats.apply(reply);
        QCOMPARE(changes.count(), 0);
    }

    void statusLineFollowsTheConnection_data() {
        QTest::addColumn<ConnectionStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("showsLogInLink");
        // Only an active connection hides the status line, and only notAuthenticated offers the
        // log-in link. A service message is shown as given, markup included.
        QTest::newRow("active") << ConnectionStatus::active() << "" << false;
        QTest::newRow("not authenticated")
            << ConnectionStatus::failing({APIFailureReason::notAuthenticated}) << "Not authenticated" << true;
        QTest::newRow("server error") << ConnectionStatus::failing({APIFailureReason::serverError}) << "Server error"
                                      << false;
        QTest::newRow("network unavailable") << ConnectionStatus::failing({APIFailureReason::networkUnavailable})
                                             << "Network unavailable" << false;
        QTest::newRow("service message")
            << ConnectionStatus::failing(APIFailureReason::withMessage(QStringLiteral("Quota <b>exceeded</b>")))
            << "Quota <b>exceeded</b>" << false;
    }

    void statusLineFollowsTheConnection() {
        QFETCH(ConnectionStatus, status);
        MainPageFixture fixture;
        MainPageViewModel& page = fixture.page;
        // Start from a failure of another kind, so that every row is a change.
        fixture.stats.setConnectionStatus(ConnectionStatus::failing(APIFailureReason::withMessage(QString())));
        QSignalSpy changes(&page, &MainPageViewModel::connectionStatusChanged);

        // A real change announces connectionStatusChanged exactly once; the repeat below announces
        // nothing.
        fixture.stats.setConnectionStatus(status);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(page.isConnectionActive(), status.isActive());
        QTEST(page.statusText(), "text");
        QTEST(page.showsLogInLink(), "showsLogInLink");

        fixture.stats.setConnectionStatus(status);
        QCOMPARE(changes.count(), 1);
    }

    // The browser refused longest ago is warned about first, whatever order the store keeps its entries in.
    void automationWarningsOldestFirst() {
        MainPageFixture fixture;
        MainPageViewModel& page = fixture.page;
        QSignalSpy changes(&page, &MainPageViewModel::automationWarningsChanged);
        const QDateTime start = fixture.clock.now();
        // The later denial is recorded first, so keeping the store's order would list the warnings
        // backwards. Each recording announces one change, two so far.
        fixture.permissions.recordDenied(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"),
                                         start.addSecs(10));
        fixture.permissions.recordDenied(QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"), start);
        QCOMPARE(changes.count(), 2);

        const QVariantList expected = {
            QVariantMap{{"id", "com.google.Chrome"},
                        {"title", "Web tracking paused for Google Chrome"},
                        {"message", "Tarnwell needs the desktop's accessibility on before Google Chrome starts."}},
            QVariantMap{{"id", "org.mozilla.firefox"},
                        {"title", "Web tracking paused for Firefox"},
                        {"message", "Tarnwell needs the desktop's accessibility on before Firefox starts."}},
        };
        // Each warning is a map of the browser's id, title and message, sorted by denial time.
        QCOMPARE(page.automationWarnings(), expected);

        // Clearing a denial removes its warning, announces a third change and leaves the other
        // warning in place.
        fixture.permissions.clearDenied(QStringLiteral("com.google.Chrome"));
        QCOMPARE(changes.count(), 3);
        QCOMPARE(page.automationWarnings(), expected.mid(1));
    }

    void usernameFollowsTheDefaults() {
        MainPageFixture fixture;
        MainPageViewModel& page = fixture.page;
        QSignalSpy changes(&page, &MainPageViewModel::usernameChanged);
        // With no stored name the page shows User.
        QCOMPARE(page.username(), "User");

        fixture.defaults.setString(userNameKey, QStringLiteral("ada@example.com"));
        QCOMPARE(page.username(), "ada@example.com");
        // A setting under another key leaves the name alone and announces nothing, so the count
        // stays at one.
        fixture.defaults.setBool(QStringLiteral("loggedIn"), true);
        QCOMPARE(changes.count(), 1);

        // Removing the key falls back to User and announces again.
        fixture.defaults.remove(userNameKey);
        QCOMPARE(page.username(), "User");
        QCOMPARE(changes.count(), 2);
    }

    // The relative age moves only on the timeline's ticks, and only while the timeline runs: a closed window keeps
    // no timer.
    void footerTicksOnlyWhileTheTimelineRuns() {
        MainPageFixture fixture;
        MainPageViewModel& page = fixture.page;
        // Before any reply, the footer uses the store's own text for when first data is expected.
        QCOMPARE(page.footerText(), "First data expected by " + fixture.stats.firstDataExpectedText());

        ApiActivityUploadResponseData reply;
        reply.lastUpdated = fixture.clock.now();
        fixture.stats.apply(reply);
        QCOMPARE(page.footerText(), "Updated just now");

        // With the timeline stopped no timer exists, so fireAll changes nothing and the footer
        // stays stale a minute later.
        fixture.clock.advance(60);
        fixture.timers.fireAll();
        QCOMPARE(page.footerText(), "Updated just now");
        QCOMPARE(fixture.timers.validCount(), 0u);

        QSignalSpy footer(&page, &MainPageViewModel::footerTextChanged);
        // Starting the timeline recomputes the footer at once, one minute after the update, and
        // schedules one timer.
        page.setTimelineRunning(true);
        QVERIFY(page.isTimelineRunning());
        QCOMPARE(page.footerText(), "Updated 1 min ago");
        // Starting it again schedules nothing more.
        page.setTimelineRunning(true);
        QCOMPARE(fixture.timers.validCount(), 1u);

        // Moving the clock alone changes nothing; only a tick at the timeline interval recomputes
        // the age.
        fixture.clock.advance(60);
        QCOMPARE(page.footerText(), "Updated 1 min ago");
        fixture.timers.fireEvery(MainPageViewModel::timelineIntervalSeconds);
        QCOMPARE(page.footerText(), "Updated 2 min ago");
        fixture.timers.fireEvery(MainPageViewModel::timelineIntervalSeconds);
        // Two changes: starting showed 1 min and the first tick 2 min. The second tick produced
        // the same text and emitted nothing.
        QCOMPARE(footer.count(), 2);

        page.setTimelineRunning(false);
        QVERIFY(!page.isTimelineRunning());
        // Stopping releases the timer, leaving none valid.
        QCOMPARE(fixture.timers.validCount(), 0u);
    }

    // The tiles' links put the window away; the warnings' action opens nothing.
    void linksGoThroughTheirActions() {
        MainPageFixture fixture;
        MainPageViewModel& page = fixture.page;
        // Only the tile link reaches the open-and-close callback. openAutomationSettings records
        // no link, and logOut calls its callback once.
        page.openAndCloseMenu(page.suggestionsURL());
        page.openAutomationSettings();
        page.logOut();

        QCOMPARE(fixture.linksOpenedAndClosed, QList<QUrl>{fixture.configuration->suggestionsURL()});
        QCOMPARE(fixture.logOutCalls, 1);
    }

    void warningFollowsTheAccessibilitySwitch_data() {
        QTest::addColumn<std::optional<bool>>("accessibility");
        QTest::addColumn<QString>("messageBefore");
        QTest::addColumn<QString>("messageAfter");
        QTest::addColumn<bool>("announced");
        const QString needsAccessibility =
            QStringLiteral("Tarnwell needs the desktop's accessibility on before Brave starts.");
        const QString restart = QStringLiteral("Accessibility is on. Restart Brave to resume web tracking.");
        // accessibility sets the fake switch's state: false for off, true for on, empty for a
        // session whose accessibility bus does not answer.
        QTest::newRow("off: pressing switches it on")
            << std::optional<bool>(false) << needsAccessibility << restart << true;
        QTest::newRow("already on: only a restart helps") << std::optional<bool>(true) << restart << restart << false;
        QTest::newRow("no accessibility bus: switching fails")
            << std::optional<bool>() << needsAccessibility
            << QStringLiteral("Accessibility could not be switched on: the session's accessibility bus "
                              "(at-spi2-core) did not answer.")
            << true;
    }

    // The session is asked when a browser first refuses; pressing the action switches accessibility on and the
    // warning then asks for a restart, or says the switch failed. The refusal stays until the browser answers.
    void warningFollowsTheAccessibilitySwitch() {
        QFETCH(std::optional<bool>, accessibility);
        MainPageFixture fixture;
        MainPageViewModel& page = fixture.page;
        // Set before the first denial, because that denial is when the page reads the switch.
        fixture.accessibility.state = accessibility;
        QCOMPARE(fixture.accessibility.readCalls, 0);
        // The first denial reads the switch once, and that read chooses the message shown before
        // any press.
        fixture.permissions.recordDenied(QStringLiteral("com.brave.Browser"), QStringLiteral("Brave"),
                                         fixture.clock.now());
        QCOMPARE(fixture.accessibility.readCalls, 1);
        QTEST(firstWarningMessage(page), "messageBefore");

        QSignalSpy changes(&page, &MainPageViewModel::automationWarningsChanged);
        // Pressing asks for a switch even when accessibility is already on; the result chooses the
        // new message.
        page.openAutomationSettings();
        QCOMPARE(fixture.accessibility.switchOnCalls, 1);
        const QVariantList warnings = page.automationWarnings();
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0].toMap().value("title").toString(), "Web tracking paused for Brave");
        QTEST(warnings[0].toMap().value("message").toString(), "messageAfter");
        // A change is announced only when the message text differs, so the already-on row, which
        // shows the restart message before and after, announces nothing.
        QTEST(!changes.isEmpty(), "announced");

        // A second browser's refusal asks no more while the first is still listed.
        fixture.permissions.recordDenied(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"),
                                         fixture.clock.now());
        QCOMPARE(fixture.accessibility.readCalls, 1);
    }

    // One switch at a time; and an answer the session gave before the switch does not undo it.
    void switchingOutlivesEarlierAnswers() {
        MainPageFixture fixture;
        MainPageViewModel& page = fixture.page;
        Gate readAnswered;
        Gate switchAnswered;
        // The read starts while readAnswered is set and the switch while switchAnswered is set, so
        // each answer waits for its own gate.
        fixture.accessibility.gate = &readAnswered;
        fixture.permissions.recordDenied(QStringLiteral("com.brave.Browser"), QStringLiteral("Brave"),
                                         fixture.clock.now());
        fixture.accessibility.gate = &switchAnswered;
        page.openAutomationSettings();
        // A second press while the switch is pending starts no other switch.
        page.openAutomationSettings();
        QCOMPARE(fixture.accessibility.switchOnCalls, 1);

        // The switch answers first. The read released afterwards carries the older state and must
        // not replace the restart message.
        switchAnswered.open();
        const QString restart = QStringLiteral("Accessibility is on. Restart Brave to resume web tracking.");
        QCOMPARE(firstWarningMessage(page), restart);
        readAnswered.open();
        QCOMPARE(firstWarningMessage(page), restart);

        // Once the switch has answered, the action works again.
        page.openAutomationSettings();
        QCOMPARE(fixture.accessibility.switchOnCalls, 2);
    }
};

// Creates a QCoreApplication, so the page, its stores and the fakes run without a display.
QTEST_GUILESS_MAIN(MainPageViewModelTest)
#include "tst_mainpageviewmodel.moc"
