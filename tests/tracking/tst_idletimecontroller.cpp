/*
 * Drives the tracking controller through a test harness that has a manual clock, a fake
 * idle-seconds source, a fake input-event monitor and simulated sleep notices. The tests check
 * when the user counts as away, where the app and music sessions end, and how those sessions come
 * back on return. Every test follows the same timeline: tracking starts at 0 s, the first poll at
 * 40 s finds the user active, and the user goes away at 50 s by poll or at 45 s by sleep. From the
 * rows, more than 300 s of idle time or of gap between polls counts as away, and an input monitor
 * exists only while the user is away.
 */
#include "tests/support/TrackingHarness.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString mail = QStringLiteral("com.apple.mail");
// Relies on every ManualClock starting at the same instant, so offsets added to this value match
// each harness's own clock.
const QDateTime clockStart = ManualClock().now();

// The four ways of going away: a high idle reading at a poll, a sleep notice, or a long gap found
// either by a poll or by an app switch.
enum class Away { poll, sleep, gapAtPoll, gapAtSwitch };

// Mail frontmost and Music playing from the start; the first poll 40 s later finds the user active.
void startTracking(TrackingHarness& harness) {
    // Mail is frontmost before tracking starts, so its app session opens at 0 s.
    harness.workspace.frontmost = RunningApplication{"Mail", mail};
    harness.controller->startTracking(true);
    harness.reportPlayerState(appleMusic(), "Playing");
    harness.advance(40);
    harness.poll();
}

// Away by the poll rule 10 s after the first poll.
void goAwayByPoll(TrackingHarness& harness) {
    harness.advance(10);
    // At 50 s the reading is 301 s, one above the 300 s minimum.
    harness.eventSource.idleSeconds = 301;
    harness.poll();
}

void goAwayBySleep(TrackingHarness& harness) {
    harness.advance(5);
    // The sleep notice is posted at 45 s. processEvents then runs the handling queued for it.
    harness.postWillSleep();
    QCoreApplication::processEvents();
}

bool musicIsPlaying(TrackingHarness& harness) {
    // Reads the playing flag the music tracker keeps for Apple Music, which goes on recording
    // reports even while tracking is suspended.
    return harness.controller->musicPlaybackTracker().states().at(appleMusic().app.bundleIdentifier).isPlaying;
}

} // namespace

// Needed so that Away can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Away)

class IdleTimeControllerTest : public QObject {
    Q_OBJECT

private slots:
    void awayRules_data() {
        QTest::addColumn<Away>("away");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("expectIdle");
        QTest::addColumn<int>("expectedEnd"); // seconds after the start; -1 when still open
        QTest::addColumn<bool>("expectPlaying");

        // An idle reading of 301 s at the 50 s poll ends both sessions at 50 s, the time of the
        // poll. Music's playing flag is kept.
        QTest::newRow("poll: idle above the minimum") << Away::poll << 301 << true << 50 << true;
        QTest::newRow("poll: idle exactly the minimum") << Away::poll << 300 << false << -1 << true;
        // The notice arrives at 45 s and the handling runs 3 s later, yet the sessions end at 45
        // s. Sleep also clears the playing flag.
        QTest::newRow("sleep: ends at the notice") << Away::sleep << 0 << true << 45 << false;
        // The clock jumps from the 40 s poll to 341 s. The gap exceeds 300 s, so both sessions end
        // back at 40 s, the last poll.
        QTest::newRow("gap between polls: ends at the last poll") << Away::gapAtPoll << 301 << true << 40 << false;
        QTest::newRow("gap of exactly the minimum") << Away::gapAtPoll << 300 << false << -1 << true;
        // An activation at 341 s also detects the gap and ends the sessions at 40 s. The Notes
        // activation itself opens no session, so one app session remains.
        QTest::newRow("gap found by a switch, which is ignored") << Away::gapAtSwitch << 301 << true << 40 << false;
    }
    void awayRules() {
        QFETCH(Away, away);
        QFETCH(int, seconds);
        QFETCH(bool, expectIdle);
        QFETCH(int, expectedEnd);
        QFETCH(bool, expectPlaying);

        TrackingHarness harness;
        startTracking(harness);
        switch (away) {
        case Away::poll:
            harness.advance(10);
            harness.eventSource.idleSeconds = seconds;
            harness.poll();
            break;
        case Away::sleep:
            harness.advance(5);
            harness.postWillSleep();
            harness.advance(3); // the hand-over runs later; the sessions still end at the notice
            QCoreApplication::processEvents();
            break;
        case Away::gapAtPoll:
            harness.advance(seconds);
            harness.poll();
            break;
        case Away::gapAtSwitch:
            harness.advance(seconds);
            harness.activate("Notes", "com.apple.Notes");
            break;
        }

        const std::optional<QDateTime> end =
            expectedEnd < 0 ? std::nullopt : std::optional<QDateTime>(clockStart.addSecs(expectedEnd));
        QCOMPARE(harness.controller->idleTimeController().isIdle(), expectIdle);
        // Exactly one input monitor is installed while away, to catch the user's return; none is
        // installed otherwise.
        QCOMPARE(harness.eventTracker.monitorCount(), std::size_t(expectIdle ? 1 : 0));
        QCOMPARE(harness.appSessions().size(), std::size_t(1));
        QCOMPARE(harness.appSessions().front()->endTime(), end);
        QCOMPARE(harness.musicSessions().size(), std::size_t(1));
        QCOMPARE(harness.musicSessions().front()->endTime(), end);
        QCOMPARE(musicIsPlaying(harness), expectPlaying);
        // Music tracking is suspended exactly while the user counts as idle.
        QCOMPARE(harness.controller->musicPlaybackTracker().isSuspended(), expectIdle);
    }

    // Away, then back 20 s later: Mail's session is reopened, and Music's when it was still playing.
    void returnPaths_data() {
        QTest::addColumn<bool>("bySleep");
        QTest::addColumn<bool>("playingReportWhileAway");
        QTest::addColumn<bool>("byMonitor");
        QTest::addColumn<bool>("expectMusicReopened");

        // Columns: away by sleep, a Playing report while away, return by input event rather than
        // by poll, and whether Music's session comes back.
        QTest::newRow("poll rule, input event") << false << false << true << true;
        QTest::newRow("poll rule, poll at exactly the minimum") << false << false << false << true;
        QTest::newRow("sleep, input event") << true << false << true << false;
        QTest::newRow("sleep, poll") << true << false << false << false;
        // Sleep clears the playing flag, but a Playing report recorded while away sets it again,
        // so Music is reopened on return.
        QTest::newRow("sleep, Music reported playing meanwhile") << true << true << true << true;
    }
    void returnPaths() {
        QFETCH(bool, bySleep);
        QFETCH(bool, playingReportWhileAway);
        QFETCH(bool, byMonitor);
        QFETCH(bool, expectMusicReopened);

        TrackingHarness harness;
        startTracking(harness);
        const auto mailSession = harness.appSessions().front();
        const auto musicSession = harness.musicSessions().front();
        bySleep ? goAwayBySleep(harness) : goAwayByPoll(harness);
        if (playingReportWhileAway)
            harness.reportPlayerState(appleMusic(), "Playing");
        // Every row has Music's session closed while away, even after a Playing report.
        QCOMPARE(harness.musicSessions().front()->isActive(), false);

        harness.advance(20);
        if (byMonitor) {
            harness.eventTracker.send(EventMaskFlag::keyDown);
        } else {
            // A reading of exactly 300 s is not above the minimum, so this poll counts as
            // activity.
            harness.eventSource.idleSeconds = 300;
            harness.poll();
        }

        QVERIFY(!harness.controller->idleTimeController().isIdle());
        QCOMPARE(harness.eventTracker.monitorCount(), std::size_t(0));
        // After a 20 s absence the same Mail session object is reopened; no new one is appended.
        QCOMPARE(harness.appSessions(), SessionBatchProtocol::AppSessions{mailSession});
        QVERIFY(mailSession->isActive());
        QCOMPARE(harness.musicSessions(), SessionBatchProtocol::MusicSessions{musicSession});
        QCOMPARE(musicSession->isActive(), expectMusicReopened);
        QVERIFY(!harness.controller->musicPlaybackTracker().isSuspended());
    }

    void firstPollAfterWakingBringsTheUserBack() {
        TrackingHarness harness;
        startTracking(harness);
        goAwayBySleep(harness);
        // An hour passes before the next poll. Unlike the 20 s returns, this leaves Mail's old
        // session closed and opens a second one.
        harness.advance(3600);
        harness.poll();

        QVERIFY(!harness.controller->idleTimeController().isIdle());
        QCOMPARE(harness.appSessions().size(), std::size_t(2));
        QVERIFY(harness.appSessions().back()->isActive());
    }

    void refusedMonitorLeavesTheReturnToThePoll() {
        TrackingHarness harness;
        // The monitor refuses installation, so no input event can bring the user back.
        harness.eventTracker.refuses = true;
        startTracking(harness);
        goAwayByPoll(harness);

        // This event reaches no installed monitor, so the user stays idle until a poll reads 0 s.
        harness.eventTracker.send(EventMaskFlag::mouseMoved);
        QVERIFY(harness.controller->idleTimeController().isIdle());
        harness.eventSource.idleSeconds = 0;
        harness.poll();
        QVERIFY(!harness.controller->idleTimeController().isIdle());
        QVERIFY(harness.appSessions().front()->isActive());
    }

    void activationsWhileIdleChangeNothing() {
        TrackingHarness harness;
        startTracking(harness);
        goAwayByPoll(harness);
        harness.advance(5);
        // An activation while idle opens no app session and builds no web session controller.
        harness.activate("Safari", "com.apple.Safari");

        QCOMPARE(harness.appSessions().size(), std::size_t(1));
        QVERIFY(!harness.appSessions().front()->isActive());
        QVERIFY(harness.webSessionControllers.built.empty());
    }

    void sleepWhileIdleResetsPlayingWithoutASecondMonitor() {
        TrackingHarness harness;
        startTracking(harness);
        goAwayByPoll(harness);
        const auto mailEnd = harness.appSessions().front()->endTime();
        QVERIFY(musicIsPlaying(harness));

        // A sleep notice while already idle installs no second monitor and keeps Mail's earlier
        // end time, but it still clears Music's playing flag.
        goAwayBySleep(harness);
        QVERIFY(harness.controller->idleTimeController().isIdle());
        QCOMPARE(harness.eventTracker.installCount, 1);
        QCOMPARE(harness.appSessions().front()->endTime(), mailEnd);
        QVERIFY(!musicIsPlaying(harness));

        // The user is back after this event, but Music stays closed because sleep cleared the
        // playing flag.
        harness.eventTracker.send(EventMaskFlag::scrollWheel);
        QVERIFY(!harness.musicSessions().front()->isActive());
    }

    void stopWhileIdleClearsTheIdleState() {
        TrackingHarness harness;
        startTracking(harness);
        goAwayByPoll(harness);

        harness.controller->stopTracking();
        QVERIFY(!harness.controller->idleTimeController().isIdle());
        QCOMPARE(harness.eventTracker.monitorCount(), std::size_t(0));
        // Stopping also invalidates every timer the harness created.
        QCOMPARE(harness.timers.validCount(), std::size_t(0));

        // No poll is remembered across a stop: however long the pause, the first poll after a start sees no gap.
        harness.advance(1000);
        harness.eventSource.idleSeconds = 0;
        harness.controller->startTracking(true);
        harness.poll();
        QVERIFY(!harness.controller->idleTimeController().isIdle());
        QVERIFY(harness.appSessions().back()->isActive());
        // After the restart a Playing report opens a second music session, rather than reopening
        // the one from before the stop.
        harness.reportPlayerState(appleMusic(), "Playing");
        QCOMPARE(harness.musicSessions().size(), std::size_t(2));
        QVERIFY(harness.musicSessions().back()->isActive());
    }

    void workQueuedBeforeStopIsDropped() {
        TrackingHarness harness;
        startTracking(harness);
        harness.advance(10);
        harness.eventSource.idleSeconds = 301;
        // Firing the poll timer and posting the sleep notice only queue work. Stopping before
        // processEvents must discard that work, so nothing goes idle, no monitor is installed and
        // both sessions stay open.
        harness.timers.fireAll();
        harness.postWillSleep();
        harness.controller->stopTracking();
        QCoreApplication::processEvents();

        QVERIFY(!harness.controller->idleTimeController().isIdle());
        QCOMPARE(harness.eventTracker.installCount, 0);
        QVERIFY(harness.appSessions().front()->isActive());
        QVERIFY(harness.musicSessions().front()->isActive());
    }
};

// A GUI-less QCoreApplication supplies the event loop that processEvents drains.
QTEST_GUILESS_MAIN(IdleTimeControllerTest)
#include "tst_idletimecontroller.moc"
