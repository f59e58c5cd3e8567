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

private slots:
    void init() {
        logind = std::make_unique<FakeLogindService>();
        monitor = std::make_unique<LogindShutdownMonitor>(QDBusConnection::sessionBus());
        roundTrip(QDBusConnection::sessionBus());
        QTRY_COMPARE_WITH_TIMEOUT(logind->logind.inhibitRequests.size(), 1, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(logind->logind.isHeld(0), 2000);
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
    // the program drops at its very end.
    void shutdownRequestsTheQuitAndHoldsTheInhibitorUntilTheEnd() {
        QSignalSpy shutdowns(monitor.get(), &LogindShutdownMonitor::shutdownStarting);
        announceShutdown(logind->peer, true);
        QTRY_COMPARE_WITH_TIMEOUT(shutdowns.count(), 1, 2000);
        QVERIFY(logind->logind.isHeld(0));

        announceShutdown(logind->peer, false);
        roundTrip(QDBusConnection::sessionBus());
        QCoreApplication::processEvents();
        QCOMPARE(shutdowns.count(), 1);
        QCOMPARE(logind->logind.inhibitRequests.size(), 1);

        monitor.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!logind->logind.isHeld(0), 2000);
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
