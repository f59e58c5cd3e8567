/*
 * Tests the sleep monitor against a fake logind on the session bus. It must take a delay inhibitor
 * for sleep at start, post willSleep to the workspace notification centre while that inhibitor is
 * still held, and release the inhibitor so the sleep can go ahead. After wake-up it must take a
 * fresh inhibitor. init() builds a new fake, centre and monitor for every test, and cleanup()
 * destroys the monitor first so that its release reaches a fake that still exists.
 */
#include "platform/dbus/LogindSleepMonitor.h"
#include "tests/platform/BusPeer.h"
#include "tests/platform/FakeLogind.h"

#include <QTest>

#include <memory>

using namespace tarnwell;
using namespace tarnwell::testing;

class LogindSleepMonitorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeLogindService> logind;
    // Points into logind, so it is valid only while logind lives; this is why cleanup() resets
    // logind last.
    FakeLogind* fake = nullptr;
    std::unique_ptr<NotificationCenter> workspace;
    std::unique_ptr<LogindSleepMonitor> monitor;
    // Reset in init() because the same test object runs every test function.
    int willSleepCount = 0;

    void announceSleep(BusPeer& sender, bool starting) {
        sender.emitSignal(logindPath, managerInterface, QStringLiteral("PrepareForSleep"), {starting});
    }

private slots:
    void init() {
        logind = std::make_unique<FakeLogindService>();
        fake = &logind->logind;
        willSleepCount = 0;
        workspace = std::make_unique<NotificationCenter>();
        // Registered before the monitor exists, so no willSleep post can be missed.
        workspace->addObserver(WorkspaceNotification::willSleep, [this](const Notification&) { ++willSleepCount; });
        // The session bus of dbus-run-session stands in for the system bus.
        monitor = std::make_unique<LogindSleepMonitor>(QDBusConnection::sessionBus(), *workspace);
        roundTrip(QDBusConnection::sessionBus());
        // Tests start only once the monitor has sent its inhibit request, so index 0 is always the
        // request made at construction.
        QTRY_COMPARE_WITH_TIMEOUT(fake->inhibitRequests.size(), 1, 2000);
    }

    void cleanup() {
        monitor.reset();
        workspace.reset();
        logind.reset();
    }

    void takesADelayInhibitorForSleep() {
        const QStringList request = fake->inhibitRequests.first();
        // logind's Inhibit takes what, who, why and mode; the reason at index 2 is not checked.
        QCOMPARE(request.at(0), QStringLiteral("sleep"));
        QCOMPARE(request.at(1), QStringLiteral("Tarnwell"));
        QCOMPARE(request.at(3), QStringLiteral("delay"));
        QTRY_VERIFY_WITH_TIMEOUT(fake->isHeld(0), 2000);
    }

    void postsWillSleepBeforeReleasingTheInhibitorAndTakesANewOneAfterWakeUp() {
        QTRY_VERIFY_WITH_TIMEOUT(fake->isHeld(0), 2000);
        // Records the hold state at the moment the post is handled, which proves the post comes
        // before the release.
        bool heldWhileHandled = false;
        workspace->addObserver(WorkspaceNotification::willSleep,
                               [&](const Notification&) { heldWhileHandled = fake->isHeld(0); });

        announceSleep(logind->peer, true);
        QTRY_COMPARE_WITH_TIMEOUT(willSleepCount, 1, 2000);
        QVERIFY(heldWhileHandled);
        QTRY_VERIFY_WITH_TIMEOUT(!fake->isHeld(0), 2000);

        announceSleep(logind->peer, false);
        // Wake-up must produce a second request at index 1 and no further willSleep, so the count
        // stays at 1.
        QTRY_COMPARE_WITH_TIMEOUT(fake->inhibitRequests.size(), 2, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(fake->isHeld(1), 2000);
        QCOMPARE(willSleepCount, 1);
    }

    void ignoresASleepAnnouncedByAnotherClient() {
        QTRY_VERIFY_WITH_TIMEOUT(fake->isHeld(0), 2000);
        BusPeer impostor(QStringLiteral("impostor"));
        announceSleep(impostor, true);
        // The monitor's connection reads the bus in order, so once the bus has answered this call the impostor's
        // signal is waiting as an event, which processEvents() hands over.
        roundTrip(QDBusConnection::sessionBus());
        QCoreApplication::processEvents();
        QCOMPARE(willSleepCount, 0);
        QVERIFY(fake->isHeld(0));
    }

    void releasesTheInhibitorWhenDestroyed() {
        QTRY_VERIFY_WITH_TIMEOUT(fake->isHeld(0), 2000);
        // Destroying the monitor alone must release inhibitor 0, with the fake still alive.
        monitor.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!fake->isHeld(0), 2000);
    }
};

QTEST_GUILESS_MAIN(LogindSleepMonitorTest)
#include "tst_logindsleepmonitor.moc"
