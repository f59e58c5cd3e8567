#include "platform/update/SoftwareUpdater.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/TestConfiguration.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/CheckForUpdatesView.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

// The quit path that waits for the final upload, and the update command.
class AppDelegateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Configuration> configuration = testConfiguration();

private slots:
    // The program ends only once the flush is over, and a second quit while it runs neither flushes again nor
    // ends the program early.
    void endsAfterTheFlushOnce() {
        int replies = 0;
        AppDelegate delegate(*configuration, [&replies] { ++replies; });
        auto tracking = std::make_shared<FakeUserActivityController>();
        Gate flushing;
        tracking->gate = &flushing;
        delegate.setUserActivityController(tracking);

        delegate.applicationShouldTerminate();
        delegate.applicationShouldTerminate();
        QCOMPARE(tracking->flushCalls, 1);
        QCOMPARE(replies, 0);
        QVERIFY(delegate.isTerminating());

        flushing.open();
        QCOMPARE(replies, 1);
        delegate.applicationShouldTerminate();
        QCOMPARE(tracking->flushCalls, 1);
        QCOMPARE(replies, 1);
    }

    void endsAtOnceBeforeStartUpSetTheController() {
        int replies = 0;
        AppDelegate delegate(*configuration, [&replies] { ++replies; });
        delegate.applicationShouldTerminate();
        QCOMPARE(replies, 1);
    }

    // The application's own quit request (the session ending, the last window closed) takes the same path and is
    // held back, not carried out at once.
    void takesTheApplicationsQuitRequest() {
        int replies = 0;
        AppDelegate delegate(*configuration, [&replies] { ++replies; });
        auto tracking = std::make_shared<FakeUserActivityController>();
        Gate flushing;
        tracking->gate = &flushing;
        delegate.setUserActivityController(tracking);
        qApp->installEventFilter(&delegate);

        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QCOMPARE(tracking->flushCalls, 1);
        QCOMPARE(replies, 0);

        QEvent other(QEvent::ApplicationStateChange);
        QCoreApplication::sendEvent(qApp, &other);
        flushing.open();
        QCOMPARE(replies, 1);
        QCOMPARE(tracking->flushCalls, 1);
    }

    // Made once, with the updater started: the item is enabled at once, and disabled while a check shows its box.
    void updateItemFollowsTheUpdater() {
        AppDelegate delegate(*configuration, [] {});
        CheckForUpdatesViewModel& model = delegate.checkForUpdatesViewModel();
        QCOMPARE(&delegate.checkForUpdatesViewModel(), &model);
        SoftwareUpdater& updater = delegate.updaterController().updater();
        CheckForUpdatesView item(model, updater);
        QCOMPARE(item.text(), QStringLiteral("Check for Updates\u2026"));
        QVERIFY(model.canCheckForUpdates());
        QVERIFY(item.isEnabled());

        item.trigger();
        QVERIFY(!model.canCheckForUpdates());
        QVERIFY(!item.isEnabled());
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QDialog*>(widget))
                box->reject();
        QTRY_VERIFY(item.isEnabled());
    }

    void modelStartsWithTheUpdatersValue() {
        SoftwareUpdater updater(*configuration);
        CheckForUpdatesViewModel model(updater);
        QSignalSpy changes(&model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged);
        QVERIFY(!model.canCheckForUpdates());

        updater.startUpdater();
        QVERIFY(model.canCheckForUpdates());
        QCOMPARE(changes.count(), 1);
    }
};

QTEST_MAIN(AppDelegateTest)
#include "tst_appdelegate.moc"
