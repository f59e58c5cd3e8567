#include "platform/process/SessionManagerLoss.h"

#include <QTest>

#include <X11/ICE/ICElib.h>
#include <poll.h>
#include <sys/socket.h>

#include <future>

using namespace tarnwell;

namespace {

Bool acceptEveryHost(char*) {
    return True;
}

bool isReadable(int fd) {
    pollfd poller{fd, POLLIN, 0};
    return ::poll(&poller, 1, 0) > 0;
}

} // namespace

// An ICE connection of the test's own, between a listener standing in for the session manager and a client standing
// in for the program's connection to it.
class SessionManagerLossTest : public QObject {
    Q_OBJECT

private slots:
    // The session manager goes away: reading the connection meets its end, which libICE's own handler answers with
    // exit(1). The program stays, and the connection no longer reads as readable, so nothing reads it in a loop.
    void theSessionManagerGoingAwayKeepsTheProgram() {
        SessionManagerLoss::install();
        int listenerCount = 0;
        IceListenObj* listeners = nullptr;
        char error[256] = {};
        QVERIFY2(IceListenForConnections(&listenerCount, &listeners, sizeof error, error), error);
        for (int i = 0; i < listenerCount; ++i)
            IceSetHostBasedAuthProc(listeners[i], acceptEveryHost);
        char* const networkIds = IceComposeNetworkIdList(listenerCount, listeners);

        // The client's opening waits for the listener's answer, which this thread gives.
        std::future<IceConn> opening = std::async(std::launch::async, [networkIds] {
            char openError[256] = {};
            return IceOpenConnection(networkIds, nullptr, False, 0, sizeof openError, openError);
        });
        IceConn accepted = nullptr;
        QTRY_VERIFY([&] {
            for (int i = 0; i < listenerCount && !accepted; ++i)
                if (isReadable(IceGetListenConnectionNumber(listeners[i]))) {
                    IceAcceptStatus status;
                    accepted = IceAcceptConnection(listeners[i], &status);
                }
            return accepted != nullptr;
        }());
        // The listener reads the client's setup once it has come (a read waits for it).
        QTRY_VERIFY([&] {
            if (isReadable(IceConnectionNumber(accepted)))
                IceProcessMessages(accepted, nullptr, nullptr);
            return IceConnectionStatus(accepted) == IceConnectAccepted;
        }());
        IceConn const client = opening.get();
        QVERIFY(client);

        // The session manager ends (as a process does, without a word on the connection).
        ::shutdown(IceConnectionNumber(accepted), SHUT_RDWR);
        const int clientFd = IceConnectionNumber(client);
        QTRY_VERIFY(isReadable(clientFd));
        QCOMPARE(int(IceProcessMessages(client, nullptr, nullptr)), int(IceProcessMessagesIOError));
        QVERIFY(!isReadable(clientFd));

        IceCloseConnection(client);
        // The listener's end learns of the shutdown as the client did, so closing it writes nothing to the dead socket.
        IceProcessMessages(accepted, nullptr, nullptr);
        IceCloseConnection(accepted);
        free(networkIds);
        IceFreeListenObjs(listenerCount, listeners);
    }
};

QTEST_GUILESS_MAIN(SessionManagerLossTest)
#include "tst_sessionmanagerloss.moc"
