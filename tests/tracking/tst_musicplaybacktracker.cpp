/*
 * Exercises the music playback tracker through the tracking harness. The tests cover reading the
 * player-state notification, opening a session on Playing and closing it on Paused, and the 30 s
 * minimum below which a closed session is dropped. They also cover reopening after short pauses,
 * several players at once, quitting apps, suspension and its link to idle detection, and stop and
 * restart. Per-player state, read through states(), holds a playing flag, the open session and the
 * last session. The tests use the first two members to check what a new report reopens.
 */
#include "tests/support/TrackingHarness.h"
#include "tracking/records/UploadBodyWriter.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QDateTime clockStart = ManualClock().now();

const MusicPlaybackTracker::PlayerState& state(TrackingHarness& harness, const MusicPlayer& player) {
    // Looks up the per-player state by the player's bundle identifier. The player must already
    // have been reported.
    return harness.controller->musicPlaybackTracker().states().at(player.app.bundleIdentifier);
}

} // namespace

class MusicPlaybackTrackerTest : public QObject {
    Q_OBJECT

private slots:
    void isPlaying_data() {
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::addColumn<bool>("expected");

        QTest::newRow("Playing") << QVariantMap{{"Player State", "Playing"}} << true;
        QTest::newRow("Paused") << QVariantMap{{"Player State", "Paused"}} << false;
        // Only the exact string "Playing" under "Player State" counts. Matching is case-sensitive,
        // and a QByteArray holding the same text does not count.
        QTest::newRow("other case") << QVariantMap{{"Player State", "playing"}} << false;
        QTest::newRow("not a string") << QVariantMap{{"Player State", QByteArray("Playing")}} << false;
        QTest::newRow("no state") << QVariantMap{{"Name", "Playing"}} << false;
        QTest::newRow("no user info") << QVariantMap{} << false;
    }
    void isPlaying() {
        QFETCH(QVariantMap, userInfo);
        QFETCH(bool, expected);
        // Builds a notification from Apple Music's notification name and the row's user info, then
        // asks the static check directly.
        QCOMPARE(MusicPlayer::isPlaying({appleMusic().notificationName, userInfo}), expected);
    }

    // Music plays for `playSeconds`, pauses, and plays again `pauseSeconds` later (unless negative). The minimum
    // music session is 30 s.
    void openCloseReopen_data() {
        QTest::addColumn<int>("playSeconds");
        QTest::addColumn<bool>("sentWhilePlaying");
        QTest::addColumn<int>("pauseSeconds");
        QTest::addColumn<int>("expectedSessions");
        QTest::addColumn<bool>("expectOpen");

        // Reading the rows: 40 s of play is kept, 10 s is dropped unless already written for
        // upload, and a pause under 30 s reuses the first session. A pause of exactly 30 s starts
        // a new one.
        QTest::newRow("long session kept") << 40 << false << -1 << 1 << false;
        QTest::newRow("short session dropped") << 10 << false << -1 << 0 << false;
        QTest::newRow("short session already uploaded kept") << 10 << true << -1 << 1 << false;
        QTest::newRow("short pause: reopened") << 40 << false << 10 << 1 << true;
        QTest::newRow("short pause after a dropped session: put back") << 10 << false << 29 << 1 << true;
        QTest::newRow("pause of exactly the minimum: a new session") << 40 << false << 30 << 2 << true;
    }
    void openCloseReopen() {
        QFETCH(int, playSeconds);
        QFETCH(bool, sentWhilePlaying);
        QFETCH(int, pauseSeconds);
        QFETCH(int, expectedSessions);
        QFETCH(bool, expectOpen);

        TrackingHarness harness;
        harness.controller->startTracking(true);
        harness.reportPlayerState(appleMusic(), "Playing");
        const auto first = harness.musicSessions().front();
        if (sentWhilePlaying) {
            // Writing the open session into an upload body counts as sending it, and that keeps it
            // even when shorter than 30 s.
            UploadBodyWriter body({}, harness.clock.now());
            first->write(body);
        }
        harness.advance(playSeconds);
        harness.reportPlayerState(appleMusic(), "Paused");
        QCOMPARE(first->endTime(), clockStart.addSecs(playSeconds));
        // lastSession still points at the session after Paused, even a dropped one. This is what
        // lets a short pause put it back.
        QCOMPARE(state(harness, appleMusic()).lastSession, first);
        if (pauseSeconds >= 0) {
            harness.advance(pauseSeconds);
            harness.reportPlayerState(appleMusic(), "Playing");
        }

        QCOMPARE(int(harness.musicSessions().size()), expectedSessions);
        if (expectedSessions == 0)
            return;
        QCOMPARE(harness.musicSessions().front(), first);
        QCOMPARE(harness.musicSessions().back()->isActive(), expectOpen);
        // With one session the reopened one still starts at 0 s. With two, the second starts at
        // the second Playing report.
        QCOMPARE(harness.musicSessions().back()->startTime(), expectedSessions == 1 ? clockStart : harness.clock.now());
        QCOMPARE(state(harness, appleMusic()).openSession, expectOpen ? harness.musicSessions().back() : nullptr);
    }

    void repeatedReportsAndTwoPlayers() {
        TrackingHarness harness;
        harness.controller->startTracking(true);
        // The first report is posted but not handled until processEvents. The two later reports
        // are handled straight away.
        harness.distributedNotifications.post({appleMusic().notificationName, {{"Player State", "Playing"}}});
        harness.advance(5); // the session starts at the delivery, not when its handling gets its turn
        QCoreApplication::processEvents();
        harness.reportPlayerState(appleMusic(), "Playing");
        harness.reportPlayerState(spotify(), "Playing");

        // The repeated Music report opens nothing new. Spotify gets its own session, so there are
        // two.
        QCOMPARE(harness.musicSessions().size(), std::size_t(2));
        QCOMPARE(harness.musicSessions()[0]->player(), appleMusic().app);
        QCOMPARE(harness.musicSessions()[0]->startTime(), clockStart);
        QCOMPARE(harness.musicSessions()[1]->player(), spotify().app);
        QVERIFY(harness.musicSessions()[0]->isActive() && harness.musicSessions()[1]->isActive());
    }

    void applicationQuit_data() {
        QTest::addColumn<QVariant>("application");
        QTest::addColumn<bool>("expectClosed");

        // Only the player's bundle identifier matters. Another app, a missing identifier or a
        // missing application key leaves the session open.
        QTest::newRow("the player") << QVariant::fromValue(RunningApplication{"Music", "com.apple.Music"}) << true;
        QTest::newRow("another application")
            << QVariant::fromValue(RunningApplication{"Mail", "com.apple.mail"}) << false;
        QTest::newRow("no bundle identifier")
            << QVariant::fromValue(RunningApplication{"Music", std::nullopt}) << false;
        QTest::newRow("no application") << QVariant() << false;
    }
    void applicationQuit() {
        QFETCH(QVariant, application);
        QFETCH(bool, expectClosed);

        TrackingHarness harness;
        harness.controller->startTracking(true);
        harness.reportPlayerState(appleMusic(), "Playing");
        harness.advance(40);
        QVariantMap userInfo;
        if (application.isValid())
            userInfo.insert(WorkspaceNotification::applicationKey, application);
        harness.workspace.notificationCenter.post({WorkspaceNotification::didTerminateApplication, userInfo});
        // The expected end is the posting time, not the processing time 5 s later.
        const QDateTime quitTime = harness.clock.now();
        harness.advance(5);
        QCoreApplication::processEvents();

        const auto session = harness.musicSessions().front();
        QCOMPARE(session->endTime(), expectClosed ? std::optional(quitTime) : std::nullopt);
        QCOMPARE(state(harness, appleMusic()).isPlaying, !expectClosed);
    }

    void suspend_data() {
        QTest::addColumn<bool>("resetPlaying");
        QTest::newRow("playing flags reset") << true;
        QTest::newRow("playing flags kept") << false;
    }
    void suspend() {
        QFETCH(bool, resetPlaying);

        TrackingHarness harness;
        harness.controller->startTracking(true);
        harness.reportPlayerState(appleMusic(), "Playing");
        harness.advance(40);
        MusicPlaybackTracker& tracker = harness.controller->musicPlaybackTracker();
        // Suspension closes the open session at the given time; the flag decides whether the
        // playing flags are cleared too.
        tracker.suspend(harness.clock.now(), resetPlaying);

        QCOMPARE(harness.musicSessions().front()->endTime(), harness.clock.now());
        QVERIFY(tracker.isSuspended());
        QCOMPARE(state(harness, appleMusic()).isPlaying, !resetPlaying);

        // While suspended the reports are only recorded.
        harness.reportPlayerState(spotify(), "Playing");
        harness.reportPlayerState(appleMusic(), "Paused");
        QCOMPARE(harness.musicSessions().size(), std::size_t(1));
        QVERIFY(state(harness, spotify()).isPlaying);
        QVERIFY(!state(harness, appleMusic()).isPlaying);
    }

    // Only Mail is tracked. A Playing report 400 s after the 40 s poll first brings the missed gap
    // to light: the user goes idle, Mail ends at 40 s, and the report is only recorded.
    void missedIdleGapIsClosedBeforeAReport() {
        TrackingHarness harness;
        harness.workspace.frontmost = RunningApplication{"Mail", "com.apple.mail"};
        harness.controller->startTracking(true);
        harness.advance(40);
        harness.poll();
        harness.advance(400);
        harness.reportPlayerState(appleMusic(), "Playing");

        QVERIFY(harness.controller->idleTimeController().isIdle());
        QCOMPARE(harness.appSessions().front()->endTime(), clockStart.addSecs(40));
        QVERIFY(harness.musicSessions().empty());
        QVERIFY(state(harness, appleMusic()).isPlaying);

        harness.advance(3);
        // The return 3 s later opens Music's session at the moment of the event, because its flag
        // was recorded as playing.
        harness.eventTracker.send(EventMaskFlag::mouseMoved);
        QCOMPARE(harness.musicSessions().size(), std::size_t(1));
        QCOMPARE(harness.musicSessions().front()->startTime(), harness.clock.now());
    }

    void stopKeepsTheOpenSessionAndRestartIsClean() {
        TrackingHarness harness;
        harness.controller->startTracking(true);
        harness.reportPlayerState(appleMusic(), "Playing");
        const auto session = harness.musicSessions().front();
        harness.advance(40);
        // This Paused report is still queued when tracking stops, so it is discarded and the
        // session stays open.
        harness.distributedNotifications.post({appleMusic().notificationName, {{"Player State", "Paused"}}});
        harness.controller->stopTracking();
        QCoreApplication::processEvents();

        QVERIFY(session->isActive());
        // Stopping clears all per-player state; a report handled while stopped leaves the session
        // untouched.
        QVERIFY(harness.controller->musicPlaybackTracker().states().empty());
        harness.reportPlayerState(appleMusic(), "Paused");
        QVERIFY(session->isActive());

        // The restart begins with a fresh state entry that has no lastSession, so the next Playing
        // opens a second session and leaves the first one open.
        harness.controller->startTracking(true);
        QVERIFY(!state(harness, appleMusic()).isPlaying);
        QCOMPARE(state(harness, appleMusic()).lastSession, nullptr);
        harness.reportPlayerState(appleMusic(), "Playing");
        QCOMPARE(harness.musicSessions().size(), std::size_t(2));
        QVERIFY(session->isActive());
    }
};

// A GUI-less QCoreApplication provides the event loop that the queued notifications need.
QTEST_GUILESS_MAIN(MusicPlaybackTrackerTest)
#include "tst_musicplaybacktracker.moc"
