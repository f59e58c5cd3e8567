#include "platform/update/SoftwareUpdater.h"
#include "sync/activity/PendingWork.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/TestConfiguration.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/CheckForUpdatesView.h"

#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace tarnwell;
using namespace tarnwell::testing;

Q_DECLARE_METATYPE(UploadOutcome)

// A delegate whose coordinator's flush waits at a gate, counting the replies that end the program; a deadline's timer
// fires when the test says.
struct FlushingDelegate {
    explicit FlushingDelegate(const Configuration& configuration)
        : delegate(configuration, timers, [this] { ++replies; }) {
        tracking->gate = &flushing;
        delegate.setUserActivityController(tracking);
    }

    // Fires the deadline's timer, checking that it is the quit's one timer, a one-shot that ends the wait before the
    // desktop acts in `secondsLeft`.
    void reachDeadline(double secondsLeft) {
        QCOMPARE(timers.validCount(), std::size_t(1));
        const double bound = timers.timers().back()->intervalSeconds;
        QVERIFY2(bound > 0 && bound < secondsLeft, qPrintable(QString::number(bound)));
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
    // The program ends only once the flush is over, however long its requests take: nothing times the quit when the
    // desktop sets no deadline. A request after the end changes nothing.
    void endsAfterTheFlushWhateverItTakes() {
        FlushingDelegate quitting(*configuration);

        quitting.delegate.applicationShouldTerminate();
        QCOMPARE(quitting.tracking->flushCalls, 1);
        QCOMPARE(quitting.replies, 0);
        QVERIFY(quitting.delegate.isTerminating());
        QCOMPARE(quitting.timers.validCount(), std::size_t(0));

        quitting.tracking->flushOutcome = {.kind = UploadOutcome::Kind::sent, .sessionCount = 2};
        QTest::ignoreMessage(QtInfoMsg, "Final upload: 2 sessions sent.");
        quitting.flushing.open();
        QCOMPARE(quitting.replies, 1);
        quitting.delegate.applicationShouldTerminate();
        quitting.delegate.terminateWithin(2);
        QCOMPARE(quitting.tracking->flushCalls, 1);
        QCOMPARE(quitting.replies, 1);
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

    // logind's shutdown, or a sleep during the quit, goes on after its delay: the quit gives up shortly before, by
    // cancelling whatever it waits for; it then ends and the program with it. The line says the upload was cut short.
    void deadlineCancelsWhatTheQuitWaitsFor_data() {
        QTest::addColumn<bool>("whileWorkIsUnderWay");
        QTest::addColumn<bool>("quitBegunBefore");
        QTest::addColumn<double>("secondsLeft");
        QTest::newRow("shutdown, upload or sign-out under way") << true << false << 2.0;
        QTest::newRow("shutdown, final upload") << false << false << 2.0;
        QTest::newRow("sleep during the quit") << false << true << 2.0;
        QTest::newRow("logind's default delay") << false << false << 5.0;
        // logind's "infinity": the quit still ends, once its requests have.
        QTest::newRow("no limit") << false << false << 18446744073709.551615;
    }
    void deadlineCancelsWhatTheQuitWaitsFor() {
        QFETCH(bool, whileWorkIsUnderWay);
        QFETCH(bool, quitBegunBefore);
        QFETCH(double, secondsLeft);
        FlushingDelegate quitting(*configuration);
        std::optional<PendingWork::Hold> underWay;
        if (whileWorkIsUnderWay)
            underWay.emplace(quitting.tracking->pending);
        quitting.tracking->flushOutcome = {.kind = UploadOutcome::Kind::cancelled, .sessionCount = 3};

        if (quitBegunBefore)
            quitting.delegate.applicationShouldTerminate();
        quitting.delegate.terminateWithin(secondsLeft);
        // A second announcement keeps the first deadline.
        quitting.delegate.terminateWithin(secondsLeft);
        QVERIFY(quitting.delegate.isTerminating());
        quitting.reachDeadline(secondsLeft);
        QCOMPARE(quitting.tracking->cancelRequestsCalls, 1);
        QCOMPARE(quitting.replies, 0);

        // The cancelled work ends at once.
        underWay.reset();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^Final upload cut short after [0-9.]+ s by the desktop's deadline: 3 "
                                            "sessions not sent\\.$")));
        quitting.flushing.open();
        QTRY_COMPARE(quitting.replies, 1);
        QCOMPARE(quitting.tracking->cancelRequestsCalls, 1);
    }

    // Which termination signals and Quit commands quit, and which cut a running quit short (cancelling its requests at
    // once): a terminal's second Ctrl+C does, a second click on Quit while the quit shows nothing does not, and the
    // final upload is then delivered.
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
        // The Quit command (0 here) from the tray menu or the window.
        QTest::newRow("Quit twice") << QList<int>{0, 0} << 0;
        QTest::newRow("Quit three times") << QList<int>{0, 0, 0} << 0;
        QTest::newRow("SIGTERM, then Quit") << QList<int>{SIGTERM, 0} << 0;
        QTest::newRow("SIGHUP, then Quit") << QList<int>{SIGHUP, 0} << 0;
        // Ctrl+C in the terminal after the Quit command: the user at the terminal does not want to wait.
        QTest::newRow("Quit, then SIGINT") << QList<int>{0, SIGINT} << 1;
        QTest::newRow("Quit twice, then SIGINT") << QList<int>{0, 0, SIGINT} << 1;
    }
    void terminationSignals() {
        QFETCH(QList<int>, signalNumbers);
        QFETCH(int, cancels);
        FlushingDelegate quitting(*configuration);
        FakeUserActivityController& tracking = *quitting.tracking;
        tracking.flushOutcome = {.kind = UploadOutcome::Kind::sent, .sessionCount = 2};
        tracking.onCancelRequests = [&tracking] {
            tracking.flushOutcome = {.kind = UploadOutcome::Kind::cancelled, .sessionCount = 2};
        };

        for (const int signalNumber : signalNumbers)
            if (signalNumber == 0)
                quitting.delegate.applicationShouldTerminate();
            else
                quitting.delegate.terminationSignalled(signalNumber);
        QVERIFY(quitting.delegate.isTerminating());
        QCOMPARE(tracking.flushCalls, 1);
        QCOMPARE(tracking.cancelRequestsCalls, cancels);
        QCOMPARE(quitting.replies, 0);

        QTest::ignoreMessage(QtInfoMsg, cancels ? "Final upload stopped by a second quit request: 2 sessions not sent."
                                                : "Final upload: 2 sessions sent.");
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
        QTest::newRow("no connection") << UploadOutcome{.kind = UploadOutcome::Kind::failed,
                                                        .sessionCount = 3,
                                                        .reason =
                                                            APIFailureReason{APIFailureReason::networkUnavailable}}
                                       << QStringLiteral("Final upload failed (no connection): 3 sessions not sent.");
        QTest::newRow("reply too slow")
            << UploadOutcome{.kind = UploadOutcome::Kind::failed,
                             .sessionCount = 3,
                             .reason = APIFailureReason{.reasonCase = APIFailureReason::networkUnavailable,
                                                        .isTimedOut = true}}
            << QStringLiteral("Final upload failed (the reply was too slow): 3 sessions not sent.");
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

    // The line counts the sessions that the work the quit waited for threw away: a sign-out whose upload failed, or was
    // cancelled by a second request, drops its sessions when it stops tracking. Sessions dropped before the quit are
    // not the quit's.
    void countsTheSessionsTheWorkUnderWayDropped_data() {
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<UploadOutcome>("finalUpload");
        QTest::addColumn<QString>("line");

        QTest::newRow("sign-out cancelled")
            << true << UploadOutcome{.kind = UploadOutcome::Kind::cancelled}
            << QStringLiteral("Final upload stopped by a second quit request: 4 sessions not sent.");
        QTest::newRow("sign-out failed") << false << UploadOutcome{.kind = UploadOutcome::Kind::nothingToSend}
                                         << QStringLiteral("Final upload: nothing left to send, 4 sessions not sent.");
        QTest::newRow("sign-out failed, later sessions sent")
            << false << UploadOutcome{.kind = UploadOutcome::Kind::sent, .sessionCount = 1}
            << QStringLiteral("Final upload: 1 session sent, 4 sessions not sent.");
        QTest::newRow("final upload failed too")
            << false
            << UploadOutcome{.kind = UploadOutcome::Kind::failed,
                             .sessionCount = 1,
                             .reason = APIFailureReason{APIFailureReason::serverError}}
            << QStringLiteral("Final upload failed (server error): 5 sessions not sent.");
    }
    void countsTheSessionsTheWorkUnderWayDropped() {
        QFETCH(bool, cutShort);
        QFETCH(UploadOutcome, finalUpload);
        QFETCH(QString, line);
        FlushingDelegate quitting(*configuration);
        quitting.tracking->droppedAtStop = 7;
        std::optional<PendingWork::Hold> signingOut(quitting.tracking->pending);

        quitting.delegate.applicationShouldTerminate();
        if (cutShort)
            quitting.delegate.terminationSignalled(SIGINT);
        quitting.tracking->droppedAtStop += 4;
        signingOut.reset();
        QTRY_COMPARE(quitting.tracking->flushCalls, 1);
        // The final upload's own stop drops what it could not send: counted once, by its outcome.
        quitting.tracking->droppedAtStop += finalUpload.kind == UploadOutcome::Kind::failed ? 1 : 0;
        quitting.tracking->flushOutcome = finalUpload;
        QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
        quitting.flushing.open();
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

    // Before start-up has set the controller there is nothing to upload: the reply follows at once, once.
    void endsAtOnceBeforeStartUpSetTheController() {
        int replies = 0;
        ManualTimerProvider timers;
        AppDelegate delegate(*configuration, timers, [&replies] { ++replies; });
        delegate.terminationSignalled(SIGTERM);
        QCOMPARE(replies, 1);
        delegate.terminationSignalled(SIGTERM);
        delegate.terminateWithin(2);
        QCOMPARE(replies, 1);
        QCOMPARE(timers.validCount(), std::size_t(0));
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

        // A second one is no user's impatience: it does not cut the quit short.
        QCoreApplication::sendEvent(qApp, &quit);
        QCOMPARE(quitting.tracking->cancelRequestsCalls, 0);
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
