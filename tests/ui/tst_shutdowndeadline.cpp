#include "platform/dbus/LogindShutdownMonitor.h"
#include "tests/platform/BusPeer.h"
#include "tests/platform/FakeLogind.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/services/QtTimerProvider.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/DesktopDeadlines.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// What logind announces, or the user asks, in a step of a test.
enum class Step { quit, shutdown, shutdownCalledOff, sleep, sleepCalledOff };

// The delegate and the shutdown monitor, connected as the application connects them, against a fake logind whose
// inhibitor delay is 2 s. The final upload waits at its gate and then sends its 3 sessions; cancelled, it ends at
// once with nothing sent.
struct QuitUnderLogind {
    QuitUnderLogind(const Configuration& configuration, TimerProviderProtocol& timers)
        : delegate(configuration, timers, [this] { ++replies; }) {
        logind.logind.inhibitDelayMaxUSec = 2'000'000;
        tracking->gate = &finalUpload;
        tracking->flushOutcome = {.kind = UploadOutcome::Kind::sent, .sessionCount = 3};
        tracking->onCancelRequests = [this] {
            tracking->flushOutcome = {.kind = UploadOutcome::Kind::cancelled, .sessionCount = 3};
            finalUpload.open();
        };
        delegate.setUserActivityController(tracking);
        connectDesktopDeadlines(monitor, delegate);
    }

    FakeLogindService logind;
    LogindShutdownMonitor monitor{QDBusConnection::sessionBus()};
    int replies = 0;
    Gate finalUpload;
    std::shared_ptr<FakeUserActivityController> tracking = std::make_shared<FakeUserActivityController>();
    AppDelegate delegate;
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

// The quit under logind's deadline, against a fake logind on the test's private session bus.
class ShutdownDeadlineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Configuration> configuration = testConfiguration();

private slots:
    // A shutdown or a sleep that logind calls off no longer limits the quit: a final upload whose reply comes long
    // after logind's delay is waited for and delivered. A deadline still in force, or announced again, cuts it short.
    // The timers fire when the test says, so "long after" needs no wait.
    void calledOffDeadlineLetsTheQuitDeliver_data() {
        QTest::addColumn<QList<Step>>("steps");
        // The deadlines armed after each step.
        QTest::addColumn<QList<std::size_t>>("deadlines");
        QTest::addColumn<bool>("delivered");

        QTest::newRow("shutdown called off")
            << QList{Step::shutdown, Step::shutdownCalledOff} << QList<std::size_t>{1, 0} << true;
        QTest::newRow("sleep during the quit called off")
            << QList{Step::quit, Step::sleep, Step::sleepCalledOff} << QList<std::size_t>{0, 1, 0} << true;
        QTest::newRow("both called off") << QList{Step::shutdown, Step::sleep, Step::shutdownCalledOff,
                                                  Step::sleepCalledOff}
                                         << QList<std::size_t>{1, 2, 1, 0} << true;
        QTest::newRow("sleep called off, shutdown still on")
            << QList{Step::shutdown, Step::sleep, Step::sleepCalledOff} << QList<std::size_t>{1, 2, 1} << false;
        QTest::newRow("shutdown called off, then announced again")
            << QList{Step::shutdown, Step::shutdownCalledOff, Step::shutdown} << QList<std::size_t>{1, 0, 1} << false;
    }
    void calledOffDeadlineLetsTheQuitDeliver() {
        QFETCH(QList<Step>, steps);
        QFETCH(QList<std::size_t>, deadlines);
        QFETCH(bool, delivered);
        ManualTimerProvider timers;
        QuitUnderLogind quit(*configuration, timers);
        QTRY_COMPARE_WITH_TIMEOUT(quit.monitor.inhibitDelaySeconds(), 2.0, 5000);

        for (qsizetype i = 0; i < steps.size(); ++i) {
            const Step step = steps.at(i);
            if (step == Step::quit) {
                quit.delegate.applicationShouldTerminate();
            } else {
                const bool isShutdown = step == Step::shutdown || step == Step::shutdownCalledOff;
                const bool starting = step == Step::shutdown || step == Step::sleep;
                quit.logind.peer.emitSignal(
                    logindPath, managerInterface,
                    isShutdown ? QStringLiteral("PrepareForShutdown") : QStringLiteral("PrepareForSleep"), {starting});
            }
            QTRY_COMPARE_WITH_TIMEOUT(timers.validCount(), deadlines.at(i), 5000);
        }
        QTest::ignoreMessage(QtInfoMsg,
                             delivered ? "Final upload: 3 sessions sent."
                                       : "Final upload cut short after 1.5 s by the desktop's deadline: 3 sessions "
                                         "not sent.");
        // Long after any deadline, the reply comes.
        timers.fireAll();
        quit.finalUpload.open();
        QCOMPARE(quit.replies, 1);
        QCOMPARE(quit.tracking->flushCalls, 1);
        QCOMPARE(quit.tracking->cancelRequestsCalls, delivered ? 0 : 1);
    }

    // A final upload whose reply would take a minute is given up in time: the program ends inside logind's 2 s, and
    // says the upload was cut short at the deadline.
    void shutdownQuitEndsInsideLogindsDelay() {
        QtTimerProvider timers;
        QuitUnderLogind quit(*configuration, timers);
        QTRY_COMPARE_WITH_TIMEOUT(quit.monitor.inhibitDelaySeconds(), 2.0, 5000);

        QTest::ignoreMessage(QtInfoMsg,
                             "Final upload cut short after 1.5 s by the desktop's deadline: 3 sessions not sent.");
        quit.logind.peer.emitSignal(logindPath, managerInterface, QStringLiteral("PrepareForShutdown"), {true});
        QTRY_COMPARE_WITH_TIMEOUT(quit.replies, 1, 30000);
        QCOMPARE(quit.tracking->flushCalls, 1);
        QCOMPARE(quit.tracking->cancelRequestsCalls, 1);
        // logind still waits for the program: its inhibitor goes with the program's end.
        QVERIFY(quit.logind.logind.isHeld(0));
    }
};

QTEST_GUILESS_MAIN(ShutdownDeadlineTest)
#include "tst_shutdowndeadline.moc"
