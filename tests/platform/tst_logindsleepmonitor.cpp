#include "platform/dbus/LogindSleepMonitor.h"
#include "tests/platform/BusPeer.h"

#include <QDBusUnixFileDescriptor>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

// logind's sleep interface as far as the monitor uses it. Each inhibitor is the write end of a pipe whose read end
// the fake keeps, so the test sees the moment the client closes its last copy.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QList<QStringList> inhibitRequests;

    ~FakeLogind() override {
        for (const int fd : readEnds_)
            close(fd);
    }

    bool isHeld(int index) const {
        pollfd poller{readEnds_.at(index), POLLIN, 0};
        return poll(&poller, 1, 0) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode) {
        inhibitRequests.append({what, who, why, mode});
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            qFatal("pipe2 failed");
        readEnds_.append(ends[0]);
        const QDBusUnixFileDescriptor inhibitor(ends[1]); // keeps a copy of its own
        close(ends[1]);
        return inhibitor;
    }

private:
    QList<int> readEnds_;
};

class LogindSleepMonitorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeLogind> fake;
    std::unique_ptr<BusPeer> logindPeer;
    std::unique_ptr<NotificationCenter> workspace;
    std::unique_ptr<LogindSleepMonitor> monitor;
    int willSleepCount = 0;

    void announceSleep(BusPeer& sender, bool starting) {
        sender.emitSignal(logindPath, managerInterface, QStringLiteral("PrepareForSleep"), {starting});
    }

private slots:
    void init() {
        fake = std::make_unique<FakeLogind>();
        logindPeer = std::make_unique<BusPeer>(QStringLiteral("fake-logind"));
        QVERIFY(logindPeer->bus().registerObject(logindPath, fake.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(logindPeer->bus().registerService(QStringLiteral("org.freedesktop.login1")));
        willSleepCount = 0;
        workspace = std::make_unique<NotificationCenter>();
        workspace->addObserver(WorkspaceNotification::willSleep, [this](const Notification&) { ++willSleepCount; });
        // The session bus of dbus-run-session stands in for the system bus.
        monitor = std::make_unique<LogindSleepMonitor>(QDBusConnection::sessionBus(), *workspace);
        roundTrip(QDBusConnection::sessionBus());
        QTRY_COMPARE_WITH_TIMEOUT(fake->inhibitRequests.size(), 1, 2000);
    }

    void cleanup() {
        monitor.reset();
        workspace.reset();
        logindPeer.reset();
        fake.reset();
    }

    void takesADelayInhibitorForSleep() {
        const QStringList request = fake->inhibitRequests.first();
        QCOMPARE(request.at(0), QStringLiteral("sleep"));
        QCOMPARE(request.at(1), QStringLiteral("Tarnwell"));
        QCOMPARE(request.at(3), QStringLiteral("delay"));
        QTRY_VERIFY_WITH_TIMEOUT(fake->isHeld(0), 2000);
    }

    void postsWillSleepBeforeReleasingTheInhibitorAndTakesANewOneAfterWakeUp() {
        QTRY_VERIFY_WITH_TIMEOUT(fake->isHeld(0), 2000);
        bool heldWhileHandled = false;
        workspace->addObserver(WorkspaceNotification::willSleep,
                               [&](const Notification&) { heldWhileHandled = fake->isHeld(0); });

        announceSleep(*logindPeer, true);
        QTRY_COMPARE_WITH_TIMEOUT(willSleepCount, 1, 2000);
        QVERIFY(heldWhileHandled);
        QTRY_VERIFY_WITH_TIMEOUT(!fake->isHeld(0), 2000);

        announceSleep(*logindPeer, false);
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
        monitor.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!fake->isHeld(0), 2000);
    }
};

QTEST_GUILESS_MAIN(LogindSleepMonitorTest)
#include "tst_logindsleepmonitor.moc"
