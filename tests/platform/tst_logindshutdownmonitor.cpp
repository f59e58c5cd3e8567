#include "platform/dbus/LogindShutdownMonitor.h"
#include "tests/platform/BusPeer.h"
#include "tests/platform/FakeLogind.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tarnwell;
using namespace tarnwell::testing;

// The monitor against a fake logind on the test's private session bus, which stands in for the system bus.
class LogindShutdownMonitorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeLogindService> logind;
    std::unique_ptr<LogindShutdownMonitor> monitor;

    void announceShutdown(BusPeer& sender, bool starting) {
        sender.emitSignal(logindPath, managerInterface, QStringLiteral("PrepareForShutdown"), {starting});
    }
    void announceSleep(BusPeer& sender, bool starting) {
        sender.emitSignal(logindPath, managerInterface, QStringLiteral("PrepareForSleep"), {starting});
    }

private slots:
    void init() {
        logind = std::make_unique<FakeLogindService>();
        // Not logind's default, so that the monitor is seen to have read it.
        logind->logind.inhibitDelayMaxUSec = 2'000'000;
        monitor = std::make_unique<LogindShutdownMonitor>(QDBusConnection::sessionBus());
        roundTrip(QDBusConnection::sessionBus());
        QTRY_COMPARE_WITH_TIMEOUT(logind->logind.inhibitRequests.size(), 1, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(logind->logind.isHeld(0), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->inhibitDelaySeconds(), 2.0, 2000);
    }

    void cleanup() {
        monitor.reset();
        logind.reset();
    }

    void takesADelayInhibitorForShutdown() {
        const QStringList request = logind->logind.inhibitRequests.first();
        QCOMPARE(request.at(0), QStringLiteral("shutdown"));
        QCOMPARE(request.at(1), QStringLiteral("Tarnwell"));
        QCOMPARE(request.at(3), QStringLiteral("delay"));
    }

    // The shutdown asks the program to quit and still waits for it: the inhibitor goes only with the monitor, which
    // the program drops at its very end. Called off, the shutdown takes its deadline away, and the inhibitor stays
    // for the next one.
    void shutdownRequestsTheQuitAndHoldsTheInhibitorUntilTheEnd() {
        QSignalSpy shutdowns(monitor.get(), &LogindShutdownMonitor::shutdownStarting);
        QSignalSpy calledOff(monitor.get(), &LogindShutdownMonitor::shutdownCancelled);
        announceShutdown(logind->peer, true);
        QTRY_COMPARE_WITH_TIMEOUT(shutdowns.count(), 1, 2000);
        // The quit must be over within logind's delay.
        QCOMPARE(shutdowns.first().first().toDouble(), 2.0);
        QVERIFY(logind->logind.isHeld(0));
        QCOMPARE(calledOff.count(), 0);

        announceShutdown(logind->peer, false);
        QTRY_COMPARE_WITH_TIMEOUT(calledOff.count(), 1, 2000);
        QCOMPARE(shutdowns.count(), 1);
        QCOMPARE(logind->logind.inhibitRequests.size(), 1);
        QVERIFY(logind->logind.isHeld(0));

        monitor.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!logind->logind.isHeld(0), 2000);
    }

    // A sleep is none of the quit's business until the quit has begun; from then on the sleep waits for the program's
    // end, at most logind's delay, and the quit must be over by then.
    void sleepDuringTheQuitWaitsForItsEnd() {
        QSignalSpy sleeps(monitor.get(), &LogindShutdownMonitor::sleepStartingDuringQuit);
        QSignalSpy calledOff(monitor.get(), &LogindShutdownMonitor::sleepCancelledDuringQuit);
        announceSleep(logind->peer, true);
        announceSleep(logind->peer, false);
        roundTrip(QDBusConnection::sessionBus());
        QCoreApplication::processEvents();
        QCOMPARE(sleeps.count(), 0);
        QCOMPARE(calledOff.count(), 0);
        QCOMPARE(logind->logind.inhibitRequests.size(), 1);

        monitor->quitStarted();
        QTRY_COMPARE_WITH_TIMEOUT(logind->logind.inhibitRequests.size(), 2, 2000);
        QCOMPARE(logind->logind.inhibitRequests.at(1).at(0), QStringLiteral("sleep"));
        QCOMPARE(logind->logind.inhibitRequests.at(1).at(3), QStringLiteral("delay"));
        QTRY_VERIFY_WITH_TIMEOUT(logind->logind.isHeld(1), 2000);
        announceSleep(logind->peer, true);
        QTRY_COMPARE_WITH_TIMEOUT(sleeps.count(), 1, 2000);
        QCOMPARE(sleeps.first().first().toDouble(), 2.0);
        QVERIFY(logind->logind.isHeld(1));
        // The sleep called off (or over) during the quit takes its deadline away; the inhibitor stays.
        announceSleep(logind->peer, false);
        QTRY_COMPARE_WITH_TIMEOUT(calledOff.count(), 1, 2000);
        QVERIFY(logind->logind.isHeld(1));

        monitor.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!logind->logind.isHeld(1), 2000);
    }

    void ignoresAShutdownAnnouncedByAnotherClient() {
        QSignalSpy shutdowns(monitor.get(), &LogindShutdownMonitor::shutdownStarting);
        BusPeer impostor(QStringLiteral("impostor"));
        announceShutdown(impostor, true);
        roundTrip(QDBusConnection::sessionBus());
        QCoreApplication::processEvents();
        QCOMPARE(shutdowns.count(), 0);
    }
};

QTEST_GUILESS_MAIN(LogindShutdownMonitorTest)
#include "tst_logindshutdownmonitor.moc"
