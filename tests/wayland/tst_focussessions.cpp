#include "tests/platform/InstalledApplications.h"
#include "tests/support/FakeEventSource.h"
#include "tests/support/FakeEventTracker.h"
#include "tests/support/FakeWebSessionControllerFactory.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/QueuedWork.h"
#include "tests/wayland/FocusDesktop.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/SessionBatch.h"
#include "tracking/trackers/SessionBatchController.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// The test's windows, in the order it opens them.
enum Window { editor1, notes, tilix, editor2 };

// "name (identifier) start-end" in seconds from the start of tracking; "open" for a session still running.
QStringList describe(const SessionBatchProtocol::AppSessions& sessions, const QDateTime& start) {
    QStringList described;
    for (const auto& session : sessions)
        described << QStringLiteral("%1 (%2) %3-%4")
                         .arg(session->appName(), session->bundleIdentifier())
                         .arg(start.secsTo(session->startTime()))
                         .arg(session->endTime() ? QString::number(start.secsTo(*session->endTime()))
                                                 : QStringLiteral("open"));
    return described;
}

} // namespace

// The tracking subsystem fed by a real desktop through its workspace adapter: the same focus sequence yields the same
// application sessions on every desktop. Everything but the workspace is doubled, and the clock moves by hand
// between the steps, each of which waits until the desktop's change has been posted.
class TestFocusSessions : public QObject {
    Q_OBJECT

private slots:
    void focusSequenceYieldsTheSameSessions() {
        InstalledApplications applications;
        applications.install(QStringLiteral("org.example.Editor.desktop"),
                             "[Desktop Entry]\nType=Application\nName=Example Editor\nExec=example-editor\n");
        applications.install(QStringLiteral("com.gexperts.Tilix.desktop"),
                             "[Desktop Entry]\nType=Application\nName=Tilix\nExec=tilix\nStartupWMClass=tilix\n");
        const std::unique_ptr<FocusDesktop> desktop = makeFocusDesktop();
        for (const char* appId : {"org.example.Editor", "org.example.Notes", "tilix", "org.example.Editor"})
            QVERIFY(desktop->open(QString::fromLatin1(appId)));
        QVERIFY(desktop->focus(editor1));

        NotificationCenter center;
        const std::unique_ptr<LinuxDesktop> adapters = desktop->adapters(center);
        WorkspaceProtocol& workspace = adapters->workspace();
        int activations = 0;
        center.addObserver(WorkspaceNotification::didActivateApplication, [&](const Notification&) { ++activations; });
        ManualClock clock;
        QTemporaryDir directory;
        UserDefaults defaults(directory.filePath(QStringLiteral("settings.ini")));
        NotificationCenter players;
        ManualTimerProvider timers;
        FakeEventSource eventSource;
        FakeEventTracker eventTracker;
        FakeWebSessionControllerFactory webSessionControllers;
        const auto batch = std::make_shared<SessionBatch>(defaults, QStringLiteral("host"));
        const auto controller = std::make_shared<SessionBatchController>(SessionBatchController::Dependencies{
            .sessionBatch = batch,
            .workspace = workspace,
            .workspaceNotificationCenter = center,
            .distributedNotificationCenter = players,
            .timerProvider = timers,
            .clock = clock.clock(),
            .eventSource = eventSource,
            .eventTracker = eventTracker,
            .webSessionControllerFactory = webSessionControllers.factory(),
            .minAppSessionSeconds = 5,
            .idlePollingInterval = 10,
            .minIdleTime = 300,
            .minMusicSessionSeconds = 30,
        });
        const QDateTime start = clock.now();
        controller->startTracking(true); // the editor is in front

        clock.advance(60);
        QVERIFY(desktop->focus(notes));
        QTRY_COMPARE_WITH_TIMEOUT(activations, 1, 5000);
        runQueuedWork();
        // Too short a visit: folded into the switching time, and the editor's session reopened.
        clock.advance(2);
        QVERIFY(desktop->focus(editor2));
        QTRY_COMPARE_WITH_TIMEOUT(activations, 2, 5000);
        runQueuedWork();
        // Focus on no window, then the editor's other window: the same application, no switch.
        clock.advance(30);
        QVERIFY(desktop->focusNoWindow());
        clock.advance(30);
        QVERIFY(desktop->focus(editor1));
        // A window in the background closes; another application comes in front.
        clock.advance(30);
        QVERIFY(desktop->close(notes));
        QVERIFY(desktop->focus(tilix));
        QTRY_COMPARE_WITH_TIMEOUT(activations, 3, 5000);
        runQueuedWork();
        // The window in front closes, and focus goes (back) to the editor.
        clock.advance(200);
        QVERIFY(desktop->close(tilix));
        QVERIFY(desktop->focus(editor1));
        QTRY_COMPARE_WITH_TIMEOUT(activations, 4, 5000);
        runQueuedWork();

        QCOMPARE(describe(batch->appSessions(), start),
                 (QStringList{QStringLiteral("Example Editor (org.example.Editor) 0-152"),
                              QStringLiteral("Tilix (com.gexperts.Tilix) 152-352"),
                              QStringLiteral("Example Editor (org.example.Editor) 352-open")}));
        QCOMPARE(batch->appSwitchingTime(), 2.0);
        QCOMPARE(batch->appSwitchingCount(), 1);
        QCOMPARE(activations, 4);
        controller->stopTracking();
        runQueuedWork();
    }
};

QTEST_GUILESS_MAIN(TestFocusSessions)
#include "tst_focussessions.moc"
