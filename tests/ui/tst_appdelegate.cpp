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

// A delegate whose coordinator's flush waits at a gate, counting the replies that end the program.
struct FlushingDelegate {
    explicit FlushingDelegate(const Configuration& configuration)
        : delegate(configuration, [this] { ++replies; }) {
        tracking->gate = &flushing;
        delegate.setUserActivityController(tracking);
    }

    int replies = 0;
    Gate flushing;
    std::shared_ptr<FakeUserActivityController> tracking = std::make_shared<FakeUserActivityController>();
    AppDelegate delegate;
};

// The quit path that waits for the final upload, and the update command.
class AppDelegateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Configuration> configuration = testConfiguration();

private slots:
    // The program ends only once the flush is over, and a second quit while it runs neither flushes again nor
    // ends the program early.
    void endsAfterTheFlushOnce() {
        FlushingDelegate quitting(*configuration);

        quitting.delegate.applicationShouldTerminate();
        quitting.delegate.applicationShouldTerminate();
        QCOMPARE(quitting.tracking->flushCalls, 1);
        QCOMPARE(quitting.replies, 0);
        QVERIFY(quitting.delegate.isTerminating());

        quitting.flushing.open();
        QCOMPARE(quitting.replies, 1);
        quitting.delegate.applicationShouldTerminate();
        QCOMPARE(quitting.tracking->flushCalls, 1);
        QCOMPARE(quitting.replies, 1);
    }

    // Said once, when the quit begins and the flush is still under way: a later launch must then wait for the end.
    void announcesTheQuitAtItsStart() {
        FlushingDelegate quitting(*configuration);
        QSignalSpy started(&quitting.delegate, &AppDelegate::terminationStarted);

        quitting.delegate.applicationShouldTerminate();
        QCOMPARE(started.count(), 1);
        QCOMPARE(quitting.replies, 0);
        quitting.delegate.applicationShouldTerminate();
        quitting.flushing.open();
        QCOMPARE(started.count(), 1);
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
        FlushingDelegate quitting(*configuration);
        qApp->installEventFilter(&quitting.delegate);

        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QCOMPARE(quitting.tracking->flushCalls, 1);
        QCOMPARE(quitting.replies, 0);

        QEvent other(QEvent::ApplicationStateChange);
        QCoreApplication::sendEvent(qApp, &other);
        quitting.flushing.open();
        QCOMPARE(quitting.replies, 1);
        QCOMPARE(quitting.tracking->flushCalls, 1);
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
