/*
 * Tests how the MPRIS notification centre turns a media player's D-Bus traffic into notifications.
 * A PlaybackStatus change on the player interface is posted on the centre under the player's own
 * notification name, with the status as "Player State". When the player's bus name loses its
 * owner, an application termination is posted on the workspace centre. A BusPeer on its own
 * connection owns the player's name and emits PropertiesChanged, while the centre listens on the
 * session bus. init() builds the peer, the workspace and the centre in that order, and cleanup()
 * tears them down in reverse.
 */
#include "platform/dbus/MprisNotificationCenter.h"
#include "tests/platform/BusPeer.h"
#include "tracking/services/RunningApplication.h"

#include <QTest>

#include <memory>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// The well-known name the peer owns; the test expects changes from its owner under the
// notification name below.
const QString spotifyName = QStringLiteral("org.mpris.MediaPlayer2.spotify");
const QString spotifyNotification = QStringLiteral("com.spotify.client.PlaybackStateChanged");
// Only a PlaybackStatus carried for this interface counts; the same key on the root interface is
// dropped.
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

class MprisNotificationCenterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BusPeer> spotify;
    std::unique_ptr<NotificationCenter> workspace;
    std::unique_ptr<MprisNotificationCenter> center;
    QList<Notification> playerNotifications;
    QList<Notification> terminations;

    // Emits the standard PropertiesChanged signal with its three arguments: the interface, the
    // changed map and an empty list of invalidated properties.
    static void changeProperties(BusPeer& sender, const QString& interface, const QVariantMap& changed) {
        sender.emitSignal(QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.freedesktop.DBus.Properties"),
                          QStringLiteral("PropertiesChanged"), {interface, changed, QStringList()});
    }

    static QVariantMap status(const QString& playbackStatus) {
        return {{QStringLiteral("PlaybackStatus"), playbackStatus}};
    }

private slots:
    void init() {
        spotify = std::make_unique<BusPeer>(QStringLiteral("fake-spotify"));
        // The name must have an owner before the centre is built; the termination tests then take
        // that owner away.
        QVERIFY(spotify->bus().registerService(spotifyName));
        workspace = std::make_unique<NotificationCenter>();
        center = std::make_unique<MprisNotificationCenter>(QDBusConnection::sessionBus(), *workspace);
        playerNotifications.clear();
        terminations.clear();
        // Observes on the centre itself, not on the workspace, because player notifications go to
        // the centre.
        center->addObserver(spotifyNotification, [this](const Notification& n) { playerNotifications.append(n); });
        workspace->addObserver(WorkspaceNotification::didTerminateApplication,
                               [this](const Notification& n) { terminations.append(n); });
        roundTrip(QDBusConnection::sessionBus()); // the centre's match rules are in place
    }

    void cleanup() {
        center.reset();
        workspace.reset();
        spotify.reset();
    }

    void postsThePlaybackStatusAsPlayerState_data() {
        QTest::addColumn<QString>("playbackStatus");
        QTest::newRow("playing") << QStringLiteral("Playing");
        QTest::newRow("paused") << QStringLiteral("Paused");
        QTest::newRow("stopped") << QStringLiteral("Stopped");
    }

    void postsThePlaybackStatusAsPlayerState() {
        QFETCH(QString, playbackStatus);
        changeProperties(*spotify, playerInterface, status(playbackStatus));
        QTRY_COMPARE_WITH_TIMEOUT(playerNotifications.size(), 1, 2000);
        QCOMPARE(playerNotifications.first().name, spotifyNotification);
        // The status passes through unchanged as the only entry in userInfo.
        QCOMPARE(playerNotifications.first().userInfo, (QVariantMap{{QStringLiteral("Player State"), playbackStatus}}));
        QVERIFY(terminations.isEmpty());
    }

    void ignoresChangesWithoutAStatusFromThePlayer_data() {
        QTest::addColumn<bool>("fromImpostor");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QVariantMap>("changed");
        // Each row is a change the centre must drop: no PlaybackStatus key, the status on the root
        // interface, a non-string status, or a valid status from a connection that does not own
        // the player's name.
        QTest::newRow("no playback status") << false << playerInterface << QVariantMap{{QStringLiteral("Volume"), 0.5}};
        QTest::newRow("status of another interface")
            << false << QStringLiteral("org.mpris.MediaPlayer2") << status(QStringLiteral("Playing"));
        QTest::newRow("status that is not text")
            << false << playerInterface << QVariantMap{{QStringLiteral("PlaybackStatus"), 1}};
        QTest::newRow("status from another client") << true << playerInterface << status(QStringLiteral("Playing"));
    }

    void ignoresChangesWithoutAStatusFromThePlayer() {
        QFETCH(bool, fromImpostor);
        QFETCH(QString, interface);
        QFETCH(QVariantMap, changed);
        BusPeer impostor(QStringLiteral("impostor"));
        // The impostor emits from its own connection, so the sender differs from the name's owner.
        changeProperties(fromImpostor ? impostor : *spotify, interface, changed);
        // The player's own change, sent afterwards, shows that the first one has been handled.
        changeProperties(*spotify, playerInterface, status(QStringLiteral("Paused")));
        QTRY_VERIFY_WITH_TIMEOUT(!playerNotifications.isEmpty(), 2000);
        // Exactly one notification, and it reads Paused, so the earlier change produced nothing.
        QCOMPARE(playerNotifications.size(), 1);
        QCOMPARE(playerNotifications.first().userInfo.value(QStringLiteral("Player State")), QStringLiteral("Paused"));
    }

    void postsTheTerminationWhenTheNameLosesItsOwner_data() {
        QTest::addColumn<bool>("disconnects");
        QTest::newRow("name released") << false;
        QTest::newRow("player gone from the bus") << true;
    }

    void postsTheTerminationWhenTheNameLosesItsOwner() {
        QFETCH(bool, disconnects);
        // Destroying the peer drops its connection; the other branch releases the name while
        // staying connected. Both must read as the player ending.
        if (disconnects)
            spotify.reset();
        else
            QVERIFY(spotify->bus().unregisterService(spotifyName));
        QTRY_COMPARE_WITH_TIMEOUT(terminations.size(), 1, 2000);
        const auto application = terminations.first().userInfo.value(WorkspaceNotification::applicationKey);
        QVERIFY(application.canConvert<RunningApplication>());
        // The termination names the application by the same identifier that prefixes the
        // notification name.
        QCOMPARE(application.value<RunningApplication>().bundleIdentifier, QStringLiteral("com.spotify.client"));
        // Losing the owner must post only the termination and no player state.
        QVERIFY(playerNotifications.isEmpty());
    }
};

QTEST_GUILESS_MAIN(MprisNotificationCenterTest)
#include "tst_mprisnotificationcenter.moc"
