#include "platform/dbus/MprisPlayerWatch.h"

#include "platform/linux/ApplicationNotification.h"

namespace tarnwell {

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString playbackStatus = QStringLiteral("PlaybackStatus");

} // namespace

MprisPlayerWatch::MprisPlayerWatch(QDBusConnection sessionBus, const QString& busName, MusicPlayer player,
                                   NotificationCenter& playerCenter, NotificationCenter& workspaceCenter,
                                   QObject* parent)
    : QObject(parent), player_(std::move(player)), playerCenter_(playerCenter), workspaceCenter_(workspaceCenter),
      ownerWatcher_(busName, sessionBus, QDBusServiceWatcher::WatchForUnregistration) {
    // Naming the service makes Qt D-Bus accept the signal only from the unique name that owns it now, so another
    // client of the bus cannot speak for the player.
    sessionBus.connect(busName, QStringLiteral("/org/mpris/MediaPlayer2"),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                       SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    connect(&ownerWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, &MprisPlayerWatch::playerVanished);
}

std::optional<Notification> MprisPlayerWatch::playbackNotification(const QString& notificationName,
                                                                   const QString& interface,
                                                                   const QVariantMap& changed) {
    const auto status = changed.find(playbackStatus);
    if (interface != playerInterface || status == changed.end() || status->typeId() != QMetaType::QString)
        return std::nullopt;
    return Notification{notificationName, {{QStringLiteral("Player State"), *status}}};
}

void MprisPlayerWatch::propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (auto notification = playbackNotification(player_.notificationName, interface, changed))
        playerCenter_.post(*notification);
}

void MprisPlayerWatch::playerVanished() {
    const RunningApplication application{player_.app.appName, player_.app.bundleIdentifier};
    postApplicationNotification(workspaceCenter_, WorkspaceNotification::didTerminateApplication, application);
}

} // namespace tarnwell
