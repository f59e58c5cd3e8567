#include "tests/support/TrackingHarness.h"
#include "tracking/records/TrackedTime.h"

#include <QTest>

#include <algorithm>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString mail = QStringLiteral("com.apple.mail");
const QString notes = QStringLiteral("com.apple.Notes");
const QString safari = QStringLiteral("com.apple.Safari");
const QDateTime clockStart = ManualClock().now();

QStringList bundleIdentifiers(const SessionBatchProtocol::AppSessions& sessions) {
    QStringList identifiers;
    for (const auto& session : sessions)
        identifiers << session->bundleIdentifier();
    return identifiers;
}

std::shared_ptr<AppSession> appSessionWithWebSessions(const QDateTime& start, int webSessions) {
    auto session =
        std::make_shared<AppSession>(QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"), start);
    for (int i = 0; i < webSessions; ++i)
        session->webSessions().push_back(std::make_shared<WebSession>(QStringLiteral("example.com"), start));
    return session;
}

std::shared_ptr<MusicSession> musicSession(const QDateTime& start, std::optional<QDateTime> end) {
    auto session = std::make_shared<MusicSession>(appleMusic().app, start);
    if (end)
        session->end(*end);
    return session;
}

} // namespace

class SessionBatchControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Mail is frontmost for `mailSeconds`, then Notes for `notesMilliseconds`, then Mail again.
    void switchRule_data() {
        QTest::addColumn<double>("minAppSession");
        QTest::addColumn<int>("mailSeconds");
        QTest::addColumn<qint64>("notesMilliseconds");
        QTest::addColumn<QStringList>("expectedSessions");
        QTest::addColumn<bool>("firstMailReopened");
        QTest::addColumn<int>("expectedSwitchingCount");
        QTest::addColumn<double>("expectedSwitchingTime");

        QTest::newRow("short switch folded, Mail reopened")
            << 5.0 << 20 << qint64(2000) << QStringList{mail} << true << 1 << 2.0;
        QTest::newRow("long switch kept")
            << 5.0 << 20 << qint64(10000) << QStringList{mail, notes, mail} << false << 0 << 0.0;
        QTest::newRow("switch of exactly the minimum kept")
            << 5.0 << 20 << qint64(5000) << QStringList{mail, notes, mail} << false << 0 << 0.0;
        QTest::newRow("gap of exactly 60 s reopens")
            << 90.0 << 100 << qint64(60000) << QStringList{mail} << true << 1 << 60.0;
        QTest::newRow("gap just above 60 s starts a new session")
            << 90.0 << 100 << qint64(60001) << QStringList{mail, mail} << false << 1 << 60.001;
        QTest::newRow("clock set back: negative gap reopens")
            << 5.0 << 20 << qint64(-5000) << QStringList{mail} << true << 1 << 0.0;
    }
    void switchRule() {
        QFETCH(double, minAppSession);
        QFETCH(int, mailSeconds);
        QFETCH(qint64, notesMilliseconds);
        QFETCH(QStringList, expectedSessions);
        QFETCH(bool, firstMailReopened);
        QFETCH(int, expectedSwitchingCount);
        QFETCH(double, expectedSwitchingTime);

        TrackingHarness harness({.minAppSessionSeconds = minAppSession});
        harness.workspace.frontmost = RunningApplication{"Mail", mail};
        harness.controller->startTracking(true);
        const auto firstMail = harness.appSessions().front();
        harness.advance(mailSeconds);
        harness.activate("Notes", notes);
        harness.advanceMilliseconds(notesMilliseconds);
        harness.activate("Mail", mail);

        QCOMPARE(bundleIdentifiers(harness.appSessions()), expectedSessions);
        QCOMPARE(harness.appSessions().front(), firstMail);
        QCOMPARE(firstMail->isActive(), firstMailReopened);
        QVERIFY(harness.appSessions().back()->isActive());
        QCOMPARE(harness.appSessions().back()->startTime(), firstMailReopened ? clockStart : harness.clock.now());
        QCOMPARE(harness.batch->appSwitchingCount(), expectedSwitchingCount);
        QCOMPARE(harness.batch->appSwitchingTime(), expectedSwitchingTime);
    }

    void activatingTheCurrentApplication_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("sameSession");
        QTest::addColumn<int>("expectedSwitchingCount");

        QTest::newRow("long enough: ended and reopened at once") << 10 << true << 0;
        QTest::newRow("too short: folded, a new session starts") << 2 << false << 1;
    }
    void activatingTheCurrentApplication() {
        QFETCH(int, seconds);
        QFETCH(bool, sameSession);
        QFETCH(int, expectedSwitchingCount);

        TrackingHarness harness;
        harness.workspace.frontmost = RunningApplication{"Mail", mail};
        harness.controller->startTracking(true);
        const auto first = harness.appSessions().front();
        harness.advance(seconds);
        harness.activate("Mail", mail);

        QCOMPARE(harness.appSessions().size(), std::size_t(1));
        QCOMPARE(harness.appSessions().front() == first, sameSession);
        QVERIFY(harness.appSessions().front()->isActive());
        QCOMPARE(harness.batch->appSwitchingCount(), expectedSwitchingCount);
    }

    void signedOutObserverIsInert() {
        TrackingHarness harness;
        harness.workspace.frontmost = RunningApplication{"Mail", mail};
        harness.controller->startTracking(false);
        harness.activate("Notes", notes);
        harness.reportPlayerState(appleMusic(), "Playing");

        QVERIFY(!harness.controller->hasSessions());
        QCOMPARE(harness.timers.validCount(), std::size_t(0));
        QVERIFY(harness.controller->musicPlaybackTracker().states().empty());

        // Signing in opens a session for the frontmost application and replaces the inert observer with a live one.
        harness.controller->startTracking(true);
        harness.advance(10);
        harness.activate("Mail", mail);
        QCOMPARE(bundleIdentifiers(harness.appSessions()), (QStringList{notes, mail}));
        QCOMPARE(harness.timers.validCount(), std::size_t(1));
    }

    void activationQueuedBeforeStopChangesNothing() {
        TrackingHarness harness;
        harness.workspace.frontmost = RunningApplication{"Mail", mail};
        harness.controller->startTracking(true);
        harness.advance(10);
        harness.workspace.activate({"Notes", notes});
        harness.controller->stopTracking();
        QCoreApplication::processEvents();

        QCOMPARE(bundleIdentifiers(harness.appSessions()), QStringList{mail});
        QVERIFY(harness.appSessions().front()->isActive());
    }

    void noFrontmostApplicationOpensNothingUntilAnActivation() {
        TrackingHarness harness;
        harness.controller->startTracking(true);
        QVERIFY(harness.appSessions().empty());
        harness.activate("Mail", mail);
        QCOMPARE(bundleIdentifiers(harness.appSessions()), QStringList{mail});
    }

    void appSessionFromNotification_data() {
        QTest::addColumn<QVariant>("entry");
        QTest::addColumn<QString>("expectedBundleIdentifier");
        QTest::addColumn<QDateTime>("expectedStart");

        const QDateTime earlier = clockStart.addDays(-1);
        const std::shared_ptr<AppSessionProtocol> carried = std::make_shared<AppSession>("Notes", notes, earlier);
        QTest::newRow("running application")
            << QVariant::fromValue(RunningApplication{"Mail", mail}) << mail << clockStart;
        QTest::newRow("nameless application")
            << QVariant::fromValue(RunningApplication{}) << "unknown.bundle.id" << clockStart;
        QTest::newRow("session itself") << QVariant::fromValue(carried) << notes << earlier;
        QTest::newRow("other type") << QVariant(mail) << QString() << QDateTime();
        QTest::newRow("no entry") << QVariant() << QString() << QDateTime();
    }
    void appSessionFromNotification() {
        QFETCH(QVariant, entry);
        QFETCH(QString, expectedBundleIdentifier);
        QFETCH(QDateTime, expectedStart);

        TrackingHarness harness;
        QVariantMap userInfo;
        if (entry.isValid())
            userInfo.insert(WorkspaceNotification::applicationKey, entry);
        const auto session = harness.controller->appSwitchTracker().appSession(
            {WorkspaceNotification::didActivateApplication, userInfo});
        QCOMPARE(session ? session->bundleIdentifier() : QString(), expectedBundleIdentifier);
        QCOMPARE(session ? session->startTime() : QDateTime(), expectedStart);
    }

    void webTrackingOnlyForSupportedBrowsers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bundleIdentifier");
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<bool>("expectWebTracking");

        QTest::newRow("Safari") << "Safari" << safari << false << true;
        QTest::newRow("Chrome") << "Google Chrome"
                                << "com.google.Chrome" << false << true;
        QTest::newRow("Safari's name, another bundle") << "Safari"
                                                       << "org.example.safari" << false << false;
        QTest::newRow("not a browser") << "Mail" << mail << false << false;
        QTest::newRow("controller cannot be built") << "Safari" << safari << true << false;
    }
    void webTrackingOnlyForSupportedBrowsers() {
        QFETCH(QString, name);
        QFETCH(QString, bundleIdentifier);
        QFETCH(bool, refuses);
        QFETCH(bool, expectWebTracking);

        TrackingHarness harness;
        harness.webSessionControllers.refuses = refuses;
        harness.workspace.frontmost = RunningApplication{name, bundleIdentifier};
        harness.controller->startTracking(true);

        QCOMPARE(harness.appSessions().size(), std::size_t(1));
        QCOMPARE(harness.webSessionControllers.built.size(), std::size_t(expectWebTracking ? 1 : 0));
        if (expectWebTracking) {
            QCOMPARE(harness.webSessionControllers.built.front()->appSession(), harness.appSessions().front());
            QCOMPARE(harness.webSessionControllers.built.front()->calls, QStringList{"startPolling"});
        }
    }

    void browserSessionEndsAndResumesItsWebTracking() {
        TrackingHarness harness;
        harness.workspace.frontmost = RunningApplication{"Safari", safari};
        harness.controller->startTracking(true);
        const auto browserSession = harness.appSessions().front();
        const auto webSession = std::make_shared<WebSession>("example.com", harness.clock.now());
        browserSession->webSessions().push_back(webSession);

        harness.advance(30);
        harness.activate("Mail", mail);
        const auto first = harness.webSessionControllers.built.at(0);
        QCOMPARE(first->calls, (QStringList{"startPolling", "discardLastWebSessionIfTooShort", "stopPolling"}));
        QCOMPARE(webSession->endTime(), harness.clock.now());
        QCOMPARE(browserSession->endTime(), harness.clock.now());

        // Mail was too short to count: Safari's session is reopened, with a fresh controller.
        harness.advance(2);
        harness.activate("Safari", safari);
        QCOMPARE(harness.appSessions().size(), std::size_t(1));
        QVERIFY(browserSession->isActive());
        QCOMPARE(harness.webSessionControllers.built.size(), std::size_t(2));
        QCOMPARE(harness.webSessionControllers.built.at(1)->appSession(), browserSession);
        QCOMPARE(harness.webSessionControllers.built.at(1)->calls,
                 (QStringList{"startPolling", "resumeLastWebSession"}));
        QCOMPARE(first->calls.size(), 3);
    }

    // Application sessions starting 100 s after each other from 100 s on, weighing one plus their web sessions;
    // music sessions ending just before the first and the second application session, one ending exactly when the
    // second starts, and an open one.
    void retainedSessionCap_data() {
        QTest::addColumn<QList<int>>("weights");
        QTest::addColumn<int>("expectedDropped");
        QTest::addColumn<QList<int>>("expectedWeights");
        QTest::addColumn<int>("expectedMusicSessions");

        QTest::newRow("1500, 600, 10: oldest dropped") << QList<int>{1500, 600, 10} << 3 << QList<int>{600, 10} << 2;
        QTest::newRow("single 2500: kept") << QList<int>{2500} << 0 << QList<int>{2500} << 4;
        QTest::newRow("1000, 2500: newest kept though heavy") << QList<int>{1000, 2500} << 3 << QList<int>{2500} << 2;
        QTest::newRow("exactly 2000: nothing dropped") << QList<int>{1500, 500} << 0 << QList<int>{1500, 500} << 4;
    }
    void retainedSessionCap() {
        QFETCH(QList<int>, weights);
        QFETCH(int, expectedDropped);
        QFETCH(QList<int>, expectedWeights);
        QFETCH(int, expectedMusicSessions);

        TrackingHarness harness;
        const QDateTime start = harness.clock.now();
        for (int i = 0; i < weights.size(); ++i)
            harness.batch->appSessions().push_back(
                appSessionWithWebSessions(start.addSecs(100 * (i + 1)), weights[i] - 1));
        harness.batch->musicSessions() = {musicSession(start, start.addSecs(99)),
                                          musicSession(start, start.addSecs(199)),
                                          musicSession(start, start.addSecs(200)), musicSession(start, std::nullopt)};
        const auto endingAtCutoff = harness.batch->musicSessions().at(2);

        QCOMPARE(harness.controller->enforceRetainedSessionCap(), expectedDropped);
        QList<int> remaining;
        for (const auto& session : harness.appSessions())
            remaining << 1 + int(session->webSessions().size());
        QCOMPARE(remaining, expectedWeights);
        QCOMPARE(int(harness.musicSessions().size()), expectedMusicSessions);
        QVERIFY(std::ranges::find(harness.musicSessions(), endingAtCutoff) != harness.musicSessions().end());
    }

    void snapshotAndRemovalKeepWhatChangedSince() {
        TrackingHarness harness;
        const QDateTime start = harness.clock.now();
        const auto at = [&start](int seconds) { return start.addSecs(seconds); };

        // A closed application session with a closed web session and one that closes after the snapshot; a closed
        // one that is reopened after the snapshot, with a closed and an open web session; a closed and an open
        // music session.
        auto closedApp = appSessionWithWebSessions(start, 2);
        closedApp->webSessions()[0]->end(at(10));
        closedApp->end(at(20));
        auto reopenedApp = appSessionWithWebSessions(at(20), 2);
        reopenedApp->webSessions()[0]->end(at(25));
        reopenedApp->end(at(30));
        const auto closedMusic = musicSession(start, at(40));
        const auto openMusic = musicSession(start, std::nullopt);
        harness.batch->appSessions() = {closedApp, reopenedApp};
        harness.batch->musicSessions() = {closedMusic, openMusic};

        const EndTimeSnapshot snapshot = harness.controller->snapshotClosedEndTimes();
        QCOMPARE(snapshot, (EndTimeSnapshot{{closedApp->id(), at(20)},
                                            {closedApp->webSessions()[0]->id(), at(10)},
                                            {reopenedApp->id(), at(30)},
                                            {reopenedApp->webSessions()[0]->id(), at(25)},
                                            {closedMusic->id(), at(40)}}));

        closedApp->webSessions()[1]->end(at(50));
        reopenedApp->setEndTime(std::nullopt);
        const auto sent = harness.controller->removeSentSessions(snapshot);

        QCOMPARE(sent.size(), std::size_t(3));
        QCOMPARE(sent[0].appOrDomain, AppOrDomain::app);
        QCOMPARE(sent[0].name, "com.google.Chrome");
        QCOMPARE(sent[0].seconds, 20.0);
        QCOMPARE(sent[0].endTime, at(20));
        QCOMPARE(sent[1].appOrDomain, AppOrDomain::domain);
        QCOMPARE(sent[1].endTime, at(10));
        QCOMPARE(sent[2].appOrDomain, AppOrDomain::domain);
        QCOMPARE(sent[2].name, "example.com");
        QCOMPARE(sent[2].seconds, 5.0);
        QCOMPARE(sent[2].endTime, at(25));

        QCOMPARE(harness.appSessions(), SessionBatchProtocol::AppSessions{reopenedApp});
        QCOMPARE(reopenedApp->webSessions().size(), std::size_t(1));
        QCOMPARE(harness.musicSessions(), SessionBatchProtocol::MusicSessions{openMusic});

        // Closed again, the reopened session goes out with the next upload.
        reopenedApp->end(at(60));
        const auto next = harness.controller->removeSentSessions(harness.controller->snapshotClosedEndTimes());
        QCOMPARE(next.size(), std::size_t(1));
        QCOMPARE(next[0].seconds, 40.0);
        QCOMPARE(harness.appSessions().size(), std::size_t(0));
    }

    void openSessionsAreNeitherSnapshottedNorRemoved() {
        TrackingHarness harness;
        harness.workspace.frontmost = RunningApplication{"Mail", mail};
        harness.controller->startTracking(true);
        harness.reportPlayerState(appleMusic(), "Playing");

        const EndTimeSnapshot snapshot = harness.controller->snapshotClosedEndTimes();
        QVERIFY(snapshot.isEmpty());
        QVERIFY(harness.controller->removeSentSessions(snapshot).empty());
        QCOMPARE(harness.appSessions().size(), std::size_t(1));
        QCOMPARE(harness.musicSessions().size(), std::size_t(1));
    }

    void hasSessionsCountsMusicAlone() {
        TrackingHarness harness;
        QVERIFY(!harness.controller->hasSessions());
        harness.batch->musicSessions().push_back(musicSession(harness.clock.now(), std::nullopt));
        QVERIFY(harness.controller->hasSessions());
    }
};

QTEST_GUILESS_MAIN(SessionBatchControllerTest)
#include "tst_sessionbatchcontroller.moc"
