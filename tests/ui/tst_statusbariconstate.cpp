/*
 * Tests StatusBarIconState, which turns a warning flag into a tray image name and derives the flag
 * from two stores. The flag is on while the ActivityStatsStore connection status is failing or any
 * browser is recorded as denied in the AutomationPermissionStore. The state follows later changes
 * to both stores, and a state built after they changed gives the same answer. showsWarningChanged
 * is emitted only when the flag flips, not on every store change.
 */
#include "sync/activity/ActivityStatsStore.h"
#include "tracking/web/AutomationPermissionStore.h"
#include "ui/app/StatusBarIconState.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnwell;

namespace {

// The bundle identifier given to recordDenied and to clearDenied; the same key has to be used for
// the denial to be cleared.
const QString chrome = QStringLiteral("com.google.Chrome");

} // namespace

// The tray icon's warning flag and its image rule.
class StatusBarIconStateTest : public QObject {
    Q_OBJECT

private slots:
    void imageFollowsSignInAndWarning_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("showsWarning");
        QTest::addColumn<QString>("image");

        QTest::newRow("signed in, no warning") << true << false << "StatusBarIcon";
        // Only the case of signed in without a warning uses StatusBarIcon; a warning or being
        // signed out gives StatusBarIconLoggedOut.
        QTest::newRow("signed in, warning") << true << true << "StatusBarIconLoggedOut";
        QTest::newRow("signed out, no warning") << false << false << "StatusBarIconLoggedOut";
        QTest::newRow("signed out, warning") << false << true << "StatusBarIconLoggedOut";
    }
    void imageFollowsSignInAndWarning() {
        QFETCH(bool, loggedIn);
        QFETCH(bool, showsWarning);
        QFETCH(QString, image);
        QCOMPARE(StatusBarIconState::imageName(loggedIn, showsWarning), image);
    }

    void warnsWhileConnectionFailsOrBrowserRefuses_data() {
        QTest::addColumn<bool>("connectionFails");
        QTest::addColumn<bool>("browserDenied");
        QTest::addColumn<bool>("showsWarning");

        QTest::newRow("active, none denied") << false << false << false;
        QTest::newRow("failing, none denied") << true << false << true;
        QTest::newRow("active, one denied") << false << true << true;
        QTest::newRow("failing, one denied") << true << true << true;
    }
    // The state built after the stores changed is right from the start, as is one built before them.
    void warnsWhileConnectionFailsOrBrowserRefuses() {
        QFETCH(bool, connectionFails);
        QFETCH(bool, browserDenied);
        QFETCH(bool, showsWarning);
        ActivityStatsStore stats(30);
        AutomationPermissionStore permissions;
        // Built before the stores change, so this checks that it follows their later changes.
        StatusBarIconState builtBefore(stats, permissions);
        if (connectionFails)
            stats.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::serverError}));
        if (browserDenied)
            permissions.recordDenied(chrome, QStringLiteral("Google Chrome"), QDateTime::currentDateTimeUtc());

        QCOMPARE(builtBefore.showsWarning(), showsWarning);
        QCOMPARE(StatusBarIconState(stats, permissions).showsWarning(), showsWarning);
    }

    // Only changes of the flag are announced, and the warning clears when the connection comes back.
    void announcesOnlyChanges() {
        ActivityStatsStore stats(30);
        AutomationPermissionStore permissions;
        StatusBarIconState state(stats, permissions);
        QSignalSpy changes(&state, &StatusBarIconState::showsWarningChanged);

        // Two failing statuses with different reasons and then a denial: the flag turns on only
        // once, so one announcement.
        stats.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::serverError}));
        stats.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::notAuthenticated}));
        permissions.recordDenied(chrome, QStringLiteral("Google Chrome"), QDateTime::currentDateTimeUtc());
        QCOMPARE(changes.count(), 1);
        QVERIFY(state.showsWarning());

        // The connection is back, but Chrome is still denied, so the flag stays on and nothing is
        // announced.
        stats.setConnectionStatus(ConnectionStatus::active());
        QCOMPARE(changes.count(), 1);
        // Clearing the last denial turns the flag off, which is the second announcement.
        permissions.clearDenied(chrome);
        QCOMPARE(changes.count(), 2);
        QVERIFY(!state.showsWarning());
    }
};

QTEST_GUILESS_MAIN(StatusBarIconStateTest)
#include "tst_statusbariconstate.moc"
