#include "tracking/services/NotificationCenter.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

using namespace tarnwell;

class NotificationCenterTest : public QObject {
    Q_OBJECT

private slots:
    void deliversByNameInOrderOfRegistration() {
        NotificationCenter center;
        QStringList calls;
        center.addObserver("a", [&](const Notification& n) { calls << "first " + n.userInfo.value("k").toString(); });
        center.addObserver("b", [&](const Notification&) { calls << "other name"; });
        center.addObserver("a", [&](const Notification&) { calls << "second"; });

        center.post({"a", {{"k", "v"}}});
        QCOMPARE(calls, (QStringList{"first v", "second"}));
    }

    void observerRemovedDuringDeliveryIsNotCalled() {
        NotificationCenter center;
        QStringList calls;
        ObserverToken second = 0;
        const ObserverToken first = center.addObserver("a", [&](const Notification&) {
            calls << "first";
            center.removeObserver(second);
        });
        second = center.addObserver("a", [&](const Notification&) { calls << "second"; });

        center.post({"a", {}});
        center.removeObserver(first);
        center.post({"a", {}});
        QCOMPARE(calls, QStringList{"first"});
    }

    void observerMayRemoveItselfWhileRunning() {
        NotificationCenter center;
        int calls = 0;
        ObserverToken token = 0;
        token = center.addObserver("a", [&, text = QString("kept alive while running")](const Notification&) {
            center.removeObserver(token);
            ++calls;
            QCOMPARE(text, QStringLiteral("kept alive while running"));
        });
        center.post({"a", {}});
        center.post({"a", {}});
        QCOMPARE(calls, 1);
    }

    void postFromAnotherThreadIsDeliveredOnTheMainThread() {
        NotificationCenter center;
        QThread* deliveredOn = nullptr;
        center.addObserver("a", [&](const Notification&) { deliveredOn = QThread::currentThread(); });

        std::unique_ptr<QThread> worker(QThread::create([&] { center.post({"a", {}}); }));
        worker->start();
        worker->wait();
        QCOMPARE(deliveredOn, nullptr); // handed over, not yet run
        QCoreApplication::processEvents();
        QCOMPARE(deliveredOn, QCoreApplication::instance()->thread());
    }
};

QTEST_GUILESS_MAIN(NotificationCenterTest)
#include "tst_notificationcenter.moc"
