#include "sync/activity/SessionBatchAPIDispatcher.h"
#include "sync/activity/UserActivityController.h"
#include "sync/auth/AccountState.h"
#include "sync/auth/AuthController.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/FakeApprovedListStore.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/FakeUnlistedTimeReporter.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/QueuedWork.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tests/support/TestConfiguration.h"
#include "tests/support/TrackingHarness.h"
#include "tracking/web/AutomationPermissionStore.h"
#include "ui/app/AppDelegate.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

// The quit of a signed-in user whose final upload's reply trickles in: the delegate over the real coordinator, the
// activity client and the network session, against tools/fake-service on loopback. The session's limit for a whole
// request is 3 s here, so that the test does not wait the production limit's minutes.
class QuitOverSlowReplyTest : public QObject {
    Q_OBJECT

    static constexpr int requestTimeLimitSeconds = 3;

private slots:
    // A byte every 50 ms never lets the reply fall silent, and would take 100 s: the quit ends at the request's limit
    // with one line that says the reply was too slow.
    void quitEndsAtTheRequestsTimeLimit() {
        FakeServiceProcess service;
        QVERIFY(service.isRunning());
        const std::unique_ptr<Configuration> configuration = testConfiguration(service.url().toString());
        TrackingHarness harness;
        AccountState account{harness.defaults};
        const auto keychain = std::make_shared<InMemoryKeychain>();
        const auto session =
            std::make_shared<QtURLSession>(URLSessionConfiguration{.resourceTimeoutSeconds = requestTimeLimitSeconds});
        const auto auth =
            std::make_shared<AuthController>(keychain, account, harness.defaults, session, *configuration);
        FakeUserActivityController signInTracking;
        QVERIFY(std::holds_alternative<QString>(
            QCoro::waitFor(auth->logIn(QLatin1String(FakeServiceProcess::demoEmail),
                                       QLatin1String(FakeServiceProcess::demoPassword), signInTracking))));
        const auto errors = std::make_shared<RecordingErrorLogger>();
        ManualTimerProvider uploadTimers;
        AutomationPermissionStore permissions;
        const auto controller = std::make_shared<UserActivityController>(UserActivityController::Dependencies{
            .timeBetweenAPISendsInSeconds = 30,
            .errorLogger = errors,
            .timerProvider = uploadTimers,
            .timeZoneProvider = [] { return QTimeZone::utc(); },
            .now = harness.clock.clock(),
            .apiDispatcher = std::make_shared<SessionBatchAPIDispatcher>(
                auth, *configuration, harness.clock.clock(), [] { return QTimeZone::utc(); }, errors),
            .urlSession = session,
            .sessionBatchController = harness.controller,
            .keychainHelper = keychain,
            .defaults = harness.defaults,
            .authController = auth,
            .automationPermissionStore = permissions,
            .approvedListStore = std::make_shared<FakeApprovedListStore>(),
            .unlistedTimeReporter = std::make_shared<FakeUnlistedTimeReporter>()});
        harness.workspace.frontmost = RunningApplication{QStringLiteral("Mail"), QStringLiteral("com.apple.mail")};
        controller->startTracking();
        runQueuedWork();
        harness.advance(60);

        service.scriptReply({{"path", "/api/v1/user_activities"},
                             {"status", 200},
                             {"body", "{}"},
                             {"padding", 2000},
                             {"trickle_ms", 50}});
        ManualTimerProvider deadlines;
        int replies = 0;
        AppDelegate delegate(*configuration, deadlines, [&replies] { ++replies; });
        delegate.setUserActivityController(controller);
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Final upload failed \\(the reply was too slow\\): 1 session not sent\\.$")));
        QElapsedTimer elapsed;
        elapsed.start();
        delegate.applicationShouldTerminate();

        QTRY_COMPARE_WITH_TIMEOUT(replies, 1, 60'000);
        // Long before the reply would have ended, however loaded the machine.
        QVERIFY2(elapsed.elapsed() < 60'000, qPrintable(QString::number(elapsed.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(service.streams().at(0)["stopped"].get<bool>(), 10'000);
        QVERIFY(!service.streams().at(0)["complete"].get<bool>());
        QCOMPARE(service.takeViolations(), QStringList());
    }
};

QTEST_GUILESS_MAIN(QuitOverSlowReplyTest)
#include "tst_quitoverslowreply.moc"
