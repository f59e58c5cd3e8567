#include "platform/update/SoftwareUpdater.h"
#include "sync/activity/PendingWork.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/TestConfiguration.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/CheckForUpdatesView.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace tarnwell;
using namespace tarnwell::testing;

Q_DECLARE_METATYPE(UploadOutcome)

// A delegate whose coordinator's flush waits at a gate, counting the replies that end the program; the bound's timer
// fires when the test says.
struct FlushingDelegate {
    explicit FlushingDelegate(const Configuration& configuration)
        : delegate(configuration, timers, [this] { ++replies; }) {
        tracking->gate = &flushing;
        delegate.setUserActivityController(tracking);
    }

    // Fires the bound, checking that it is the quit's one-shot timer of finalUploadBoundSeconds.
    void reachBound() {
        QCOMPARE(timers.validCount(), std::size_t(1));
        QCOMPARE(timers.timers().back()->intervalSeconds, AppDelegate::finalUploadBoundSeconds);
        QVERIFY(!timers.timers().back()->repeats);
        timers.fireAll();
    }

    int replies = 0;
    Gate flushing;
    ManualTimerProvider timers;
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

        QTest::ignoreMessage(QtInfoMsg, "Final upload: nothing to send.");
        quitting.flushing.open();
        QCOMPARE(quitting.replies, 1);
        quitting.delegate.applicationShouldTerminate();
        QCOMPARE(quitting.tracking->flushCalls, 1);
        QCOMPARE(quitting.replies, 1);
        // Nothing is cancelled when the quit ends within the bound.
        QCOMPARE(quitting.timers.validCount(), std::size_t(0));
        QCOMPARE(quitting.tracking->cancelRequestsCalls, 0);
    }

    // An upload in flight or a sign-out under way finishes before the final upload starts: the sign-out is complete
    // when the program ends, and the sessions ended at the quit are sent after the earlier upload.
    void finalUploadWaitsForTheWorkUnderWay() {
        FlushingDelegate quitting(*configuration);
        std::optional<PendingWork::Hold> underWay(quitting.tracking->pending);

        quitting.delegate.applicationShouldTerminate();
        QCoreApplication::processEvents();
        QCOMPARE(quitting.tracking->flushCalls, 0);

        underWay.reset();
        QTRY_COMPARE(quitting.tracking->flushCalls, 1);
        QCOMPARE(quitting.replies, 0);
        QTest::ignoreMessage(QtInfoMsg, "Final upload: nothing to send.");
        quitting.flushing.open();
        QCOMPARE(quitting.replies, 1);
    }

    // At the bound, whatever the quit waits for is cancelled; it then ends and the program with it. The line says the
    // upload timed out.
    void boundCancelsWhatTheQuitWaitsFor_data() {
        QTest::addColumn<bool>("whileWorkIsUnderWay");
        QTest::newRow("upload or sign-out under way") << true;
        QTest::newRow("final upload") << false;
    }
    void boundCancelsWhatTheQuitWaitsFor() {
        QFETCH(bool, whileWorkIsUnderWay);
        FlushingDelegate quitting(*configuration);
        std::optional<PendingWork::Hold> underWay;
        if (whileWorkIsUnderWay)
            underWay.emplace(quitting.tracking->pending);
        quitting.tracking->flushOutcome = {.kind = UploadOutcome::Kind::cancelled, .sessionCount = 3};

        quitting.delegate.applicationShouldTerminate();
        quitting.reachBound();
        QCOMPARE(quitting.tracking->cancelRequestsCalls, 1);
        QCOMPARE(quitting.replies, 0);

        // The cancelled work ends at once.
        underWay.reset();
        QTest::ignoreMessage(QtInfoMsg, "Final upload timed out after 4 s: 3 sessions not sent.");
        quitting.flushing.open();
        QTRY_COMPARE(quitting.replies, 1);
        QCOMPARE(quitting.tracking->cancelRequestsCalls, 1);
    }

    // Which termination signals quit, and which cut a running quit short (cancelling its requests at once).
    void terminationSignals_data() {
        QTest::addColumn<QList<int>>("signalNumbers");
        QTest::addColumn<int>("cancels");

        QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << 0;
        QTest::newRow("SIGHUP") << QList<int>{SIGHUP} << 0;
        QTest::newRow("SIGTERM twice") << QList<int>{SIGTERM, SIGTERM} << 1;
        QTest::newRow("SIGINT, then SIGTERM") << QList<int>{SIGINT, SIGTERM} << 1;
        QTest::newRow("Ctrl+C three times") << QList<int>{SIGINT, SIGINT, SIGINT} << 1;
        // The session's scope sends SIGHUP right after SIGTERM: the final upload goes on.
        QTest::newRow("SIGTERM, then SIGHUP") << QList<int>{SIGTERM, SIGHUP} << 0;
        QTest::newRow("SIGHUP, then SIGTERM") << QList<int>{SIGHUP, SIGTERM} << 0;
    }
    void terminationSignals() {
        QFETCH(QList<int>, signalNumbers);
        QFETCH(int, cancels);
        FlushingDelegate quitting(*configuration);

        for (const int signalNumber : signalNumbers)
            quitting.delegate.terminationSignalled(signalNumber);
        QVERIFY(quitting.delegate.isTerminating());
        QCOMPARE(quitting.tracking->flushCalls, 1);
        QCOMPARE(quitting.tracking->cancelRequestsCalls, cancels);

        quitting.tracking->flushOutcome = {.kind = UploadOutcome::Kind::failed,
                                           .sessionCount = 2,
                                           .reason = APIFailureReason{APIFailureReason::networkUnavailable}};
        QTest::ignoreMessage(QtInfoMsg, cancels ? "Final upload stopped by a second quit request: 2 sessions not sent."
                                                : "Final upload failed (no connection): 2 sessions not sent.");
        quitting.flushing.open();
        QCOMPARE(quitting.replies, 1);
    }

    // The one line printed at the end; the service's own message never reaches the terminal.
    void reportsTheFinalUploadInOneLine_data() {
        QTest::addColumn<UploadOutcome>("outcome");
        QTest::addColumn<QString>("line");

        QTest::newRow("sent") << UploadOutcome{.kind = UploadOutcome::Kind::sent, .sessionCount = 3}
                              << QStringLiteral("Final upload: 3 sessions sent.");
        QTest::newRow("one sent") << UploadOutcome{.kind = UploadOutcome::Kind::sent, .sessionCount = 1}
                                  << QStringLiteral("Final upload: 1 session sent.");
        QTest::newRow("nothing") << UploadOutcome{.kind = UploadOutcome::Kind::nothingToSend}
                                 << QStringLiteral("Final upload: nothing to send.");
        QTest::newRow("server error") << UploadOutcome{.kind = UploadOutcome::Kind::failed,
                                                       .sessionCount = 2,
                                                       .reason = APIFailureReason{APIFailureReason::serverError}}
                                      << QStringLiteral("Final upload failed (server error): 2 sessions not sent.");
        QTest::newRow("service message")
            << UploadOutcome{.kind = UploadOutcome::Kind::failed,
                             .sessionCount = 2,
                             .reason = APIFailureReason::withMessage(QStringLiteral("\x1b]0;token=secret\a"))}
            << QStringLiteral("Final upload failed (the service refused it): 2 sessions not sent.");
        QTest::newRow("not encodable") << UploadOutcome{.kind = UploadOutcome::Kind::encodingFailed, .sessionCount = 4}
                                       << QStringLiteral(
                                              "Final upload failed (the sessions could not be encoded): 4 sessions "
                                              "not sent.");
    }
    void reportsTheFinalUploadInOneLine() {
        QFETCH(UploadOutcome, outcome);
        QFETCH(QString, line);
        FlushingDelegate quitting(*configuration);
        quitting.tracking->flushOutcome = outcome;
        quitting.flushing.open();

        QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
        quitting.delegate.applicationShouldTerminate();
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
        ManualTimerProvider timers;
        AppDelegate delegate(*configuration, timers, [&replies] { ++replies; });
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
        QTest::ignoreMessage(QtInfoMsg, "Final upload: nothing to send.");
        quitting.flushing.open();
        QCOMPARE(quitting.replies, 1);
        QCOMPARE(quitting.tracking->flushCalls, 1);
    }

    // Made once, with the updater started: the item is enabled at once, and disabled while a check shows its box.
    void updateItemFollowsTheUpdater() {
        ManualTimerProvider timers;
        AppDelegate delegate(*configuration, timers, [] {});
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
