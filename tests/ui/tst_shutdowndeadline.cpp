#include "platform/dbus/LogindShutdownMonitor.h"
#include "tests/platform/BusPeer.h"
#include "tests/platform/FakeLogind.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/services/QtTimerProvider.h"
#include "ui/app/AppDelegate.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

// The quit under logind's deadline: the delegate and the shutdown monitor, connected as the application connects
// them, with real timers, against a fake logind on the test's private session bus whose inhibitor delay is 2 s.
class ShutdownDeadlineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Configuration> configuration = testConfiguration();

private slots:
    // A final upload whose reply would take a minute is given up in time: the program ends inside logind's 2 s, and
    // says the upload was cut short at the deadline.
    void shutdownQuitEndsInsideLogindsDelay() {
        FakeLogindService logind;
        logind.logind.inhibitDelayMaxUSec = 2'000'000;
        LogindShutdownMonitor monitor(QDBusConnection::sessionBus());
        QTRY_COMPARE_WITH_TIMEOUT(monitor.inhibitDelaySeconds(), 2.0, 5000);

        QtTimerProvider timers;
        int replies = 0;
        AppDelegate delegate(*configuration, timers, [&replies] { ++replies; });
        Gate finalUpload;
        const auto tracking = std::make_shared<FakeUserActivityController>();
        tracking->gate = &finalUpload;
        tracking->flushOutcome = {.kind = UploadOutcome::Kind::cancelled, .sessionCount = 3};
        // Cancelled requests end at once.
        tracking->onCancelRequests = [&finalUpload] { finalUpload.open(); };
        delegate.setUserActivityController(tracking);
        connect(&delegate, &AppDelegate::terminationStarted, &monitor, &LogindShutdownMonitor::quitStarted);
        connect(&monitor, &LogindShutdownMonitor::shutdownStarting, &delegate, &AppDelegate::terminateWithin);

        QTest::ignoreMessage(QtInfoMsg,
                             "Final upload cut short after 1.5 s by the desktop's deadline: 3 sessions not sent.");
        logind.peer.emitSignal(logindPath, managerInterface, QStringLiteral("PrepareForShutdown"), {true});
        QTRY_COMPARE_WITH_TIMEOUT(replies, 1, 30000);
        QCOMPARE(tracking->flushCalls, 1);
        QCOMPARE(tracking->cancelRequestsCalls, 1);
        // logind still waits for the program: its inhibitor goes with the program's end.
        QVERIFY(logind.logind.isHeld(0));
    }
};

QTEST_GUILESS_MAIN(ShutdownDeadlineTest)
#include "tst_shutdowndeadline.moc"
