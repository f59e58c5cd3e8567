#include "platform/crash/EnvelopeSender.h"
#include "tests/platform/CrashTestSupport.h"
#include "tests/support/QueuedWork.h"

#include <QTcpServer>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

CrashEvent testEvent(const QString& id) {
    return {.eventId = id, .exceptionType = QStringLiteral("TestError")};
}

QStringList eventIds(FakeServiceProcess& service) {
    QStringList ids;
    for (const ReceivedEnvelope& envelope : receivedEnvelopes(service))
        ids.append(QString::fromStdString(envelope.header["event_id"]));
    return ids;
}

} // namespace

// Delivery of the crash reporter's envelopes against tools/fake-service: later, one at a time, bounded, and never
// retried.
class EnvelopeSenderTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        service_ = std::make_unique<FakeServiceProcess>();
        QVERIFY(service_->isRunning());
    }
    void cleanup() { service_.reset(); }

    void fullQueueDropsTheOldest() {
        EnvelopeSender sender(dependencies(service_->url(), 3));

        for (const char* id : {"e1", "e2", "e3", "e4", "e5"})
            sender.enqueue(testEvent(QString::fromLatin1(id)));

        QTRY_VERIFY_WITH_TIMEOUT(sender.isIdle(), 5000);
        QCOMPARE(eventIds(*service_), (QStringList{"e3", "e4", "e5"}));
    }

    void failedDeliveryIsDroppedNotRetried() {
        service_->scriptReply({{"path", "/api/7/envelope/"}, {"status", 503}});
        service_->scriptReply({{"path", "/api/7/envelope/"}, {"status", 302}, {"location", "/api/7/envelope/"}});
        EnvelopeSender sender(dependencies(service_->url()));

        for (const char* id : {"e1", "e2", "e3"})
            sender.enqueue(testEvent(QString::fromLatin1(id)));

        QTRY_VERIFY_WITH_TIMEOUT(sender.isIdle(), 5000);
        QCOMPARE(eventIds(*service_), (QStringList{"e1", "e2", "e3"}));
    }

    void unreachableIntakeDropsWithoutBlocking() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        EnvelopeSender sender(dependencies(unreachable));

        sender.enqueue(testEvent(QStringLiteral("e1")));
        sender.enqueue(testEvent(QStringLiteral("e2")));
        QVERIFY(!sender.isIdle()); // queued for a later turn, not sent on the caller's path

        QTRY_VERIFY_WITH_TIMEOUT(sender.isIdle(), 5000);
    }

    void hugeReplyIsCutOff_data() {
        QTest::addColumn<bool>("chunked");

        QTest::newRow("Content-Length") << false;
        QTest::newRow("chunked") << true;
    }
    void hugeReplyIsCutOff() {
        QFETCH(bool, chunked);
        // Only the status counts: a reply body of more than a few kilobytes ends the transfer, and the next event goes.
        // The body comes a byte a millisecond, so it can never arrive whole within the test: only a sender that cuts
        // it off goes on to the next event. Sent at full speed, a main thread held up by a loaded machine lets Qt's
        // network thread take in the whole body before the sender sees any of it, whatever the sender does.
        service_->scriptReply({{"path", "/api/7/envelope/"},
                               {"body", "{}"},
                               {"padding", 200'000'000},
                               {"chunked", chunked},
                               {"trickle_ms", 1}});
        EnvelopeSender sender(dependencies(service_->url()));

        sender.enqueue(testEvent(QStringLiteral("e1")));
        sender.enqueue(testEvent(QStringLiteral("e2")));

        QTRY_VERIFY_WITH_TIMEOUT(sender.isIdle(), 60000);
        QCOMPARE(eventIds(*service_), (QStringList{"e1", "e2"}));
        // Once the client has gone, the server's next write fails and it stops, long before the end.
        QTRY_VERIFY_WITH_TIMEOUT(service_->streams().at(0)["stopped"].get<bool>(), 30000);
        QVERIFY(!service_->streams().at(0)["complete"].get<bool>());
    }

    void destroyedWhileSending() {
        // Long enough that the first request is still unanswered when the test sees it arrive, even on a busy machine.
        service_->scriptReply({{"path", "/api/7/envelope/"}, {"delay_ms", 2000}});
        auto sender = std::make_unique<EnvelopeSender>(dependencies(service_->url()));
        sender->enqueue(testEvent(QStringLiteral("e1")));
        sender->enqueue(testEvent(QStringLiteral("e2")));

        QTRY_COMPARE_WITH_TIMEOUT(eventIds(*service_).size(), 1, 5000);
        sender.reset();

        // The aborted request and the work the sender had queued do not reach it any more (the sanitizer build would
        // see it), and nothing more is sent.
        runQueuedWork();
        QCOMPARE(eventIds(*service_), QStringList{"e1"});
    }

private:
    static EnvelopeSender::Dependencies dependencies(const QUrl& intake,
                                                     qsizetype capacity = EnvelopeSender::defaultCapacity) {
        QUrl dsn = intake;
        dsn.setUserName(QStringLiteral("key"));
        dsn.setPath(QStringLiteral("/7"));
        return {.dsn = *CrashReportingDSN::parse(dsn.toString()), .now = systemNow, .capacity = capacity};
    }

    std::unique_ptr<FakeServiceProcess> service_;
};

QTEST_GUILESS_MAIN(EnvelopeSenderTest)
#include "tst_envelopesender.moc"
