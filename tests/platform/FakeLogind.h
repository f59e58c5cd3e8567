#pragma once

#include "tests/platform/BusPeer.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

namespace tarnwell::testing {

inline const QString logindPath = QStringLiteral("/org/freedesktop/login1");
inline const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

// logind's manager as far as the monitors use it: it hands out inhibitors and tells its inhibitor delay, and the tests
// announce sleep and shutdown in its name. Each inhibitor is the write end of a pipe whose read end the fake keeps, so
// the test sees the moment the client closes its last copy.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    // How long logind waits for a delay inhibitor, in microseconds; its default is 5 s.
    Q_PROPERTY(qulonglong InhibitDelayMaxUSec MEMBER inhibitDelayMaxUSec)

public:
    QList<QStringList> inhibitRequests;
    qulonglong inhibitDelayMaxUSec = 5'000'000;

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

// The fake on the test's private session bus under logind's name, from its own connection.
struct FakeLogindService {
    FakeLogindService() {
        QVERIFY(peer.bus().registerObject(logindPath, &logind,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(peer.bus().registerService(QStringLiteral("org.freedesktop.login1")));
    }

    FakeLogind logind;
    BusPeer peer{QStringLiteral("fake-logind")};
};

} // namespace tarnwell::testing
