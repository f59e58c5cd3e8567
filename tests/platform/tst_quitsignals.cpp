#include "platform/process/QuitSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <iterator>

using namespace tarnwell;

namespace {

// The last signal that reached the handler standing in for the one found at start; 0 for none.
volatile std::sig_atomic_t lastPreviousSignal = 0;

void previousHandler(int signalNumber) {
    lastPreviousSignal = signalNumber;
}

} // namespace

class QuitSignalsTest : public QObject {
    Q_OBJECT

    static constexpr int quitSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};
    // The handling this process started with, put back at the end.
    struct sigaction originals[std::size(quitSignalNumbers)]{};

private slots:
    void initTestCase() {
        // A handler of our own as the previous one, so that a signal that misses QuitSignals never kills the test.
        struct sigaction action {};
        action.sa_handler = previousHandler;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(quitSignalNumbers); ++i)
            QCOMPARE(::sigaction(quitSignalNumbers[i], &action, &originals[i]), 0);
    }

    void cleanupTestCase() {
        for (std::size_t i = 0; i < std::size(quitSignalNumbers); ++i)
            ::sigaction(quitSignalNumbers[i], &originals[i], nullptr);
    }

    void init() { lastPreviousSignal = 0; }

    void deliversEachSignalThroughTheEventLoop_data() {
        QTest::addColumn<QList<int>>("raised");
        QTest::newRow("terminate") << QList<int>{SIGTERM};
        QTest::newRow("interrupt") << QList<int>{SIGINT};
        QTest::newRow("hang-up") << QList<int>{SIGHUP};
        QTest::newRow("several before the event loop runs") << QList<int>{SIGTERM, SIGINT, SIGTERM};
    }

    void deliversEachSignalThroughTheEventLoop() {
        QFETCH(QList<int>, raised);
        const auto quitSignals = QuitSignals::install();
        QVERIFY(quitSignals);
        QSignalSpy quitRequests(quitSignals.get(), &QuitSignals::quitRequested);

        for (const int signalNumber : raised)
            QCOMPARE(::raise(signalNumber), 0);
        // Nothing happens inside the handler itself.
        QVERIFY(quitRequests.isEmpty());

        QTRY_COMPARE(quitRequests.count(), raised.size());
        for (qsizetype i = 0; i < raised.size(); ++i)
            QCOMPARE(quitRequests.at(i).at(0).toInt(), raised.at(i));
        QCOMPARE(lastPreviousSignal, 0);
    }

    void putsThePreviousHandlersBack() {
        {
            const auto quitSignals = QuitSignals::install();
            QVERIFY(quitSignals);
        }

        QCOMPARE(::raise(SIGTERM), 0);
        QCOMPARE(lastPreviousSignal, SIGTERM);
        QCOMPARE(::raise(SIGINT), 0);
        QCOMPARE(lastPreviousSignal, SIGINT);
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(lastPreviousSignal, SIGHUP);
    }

    void refusesASecondWhileTheFirstLives() {
        auto first = QuitSignals::install();
        QVERIFY(first);
        QTest::ignoreMessage(QtWarningMsg, "The quit signals are already handled by another QuitSignals.");
        QVERIFY(!QuitSignals::install());

        // The refused one changed nothing for the first.
        QSignalSpy quitRequests(first.get(), &QuitSignals::quitRequested);
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(quitRequests.wait());

        first.reset();
        QVERIFY(QuitSignals::install());
    }

    void aReceiverMayDestroyIt() {
        auto quitSignals = QuitSignals::install();
        QVERIFY(quitSignals);
        int received = 0;
        connect(quitSignals.get(), &QuitSignals::quitRequested, this, [&] {
            ++received;
            quitSignals.reset();
        });

        QCOMPARE(::raise(SIGTERM), 0);
        QCOMPARE(::raise(SIGINT), 0);
        QTRY_VERIFY(!quitSignals);
        // The second signal waited in the socket pair that went with it.
        QCoreApplication::processEvents();
        QCOMPARE(received, 1);
        QCOMPARE(lastPreviousSignal, 0);
    }
};

QTEST_GUILESS_MAIN(QuitSignalsTest)
#include "tst_quitsignals.moc"
