#pragma once

#include "tracking/services/NotificationCenter.h"
#include "tracking/trackers/MusicPlayer.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <optional>

namespace tarnwell {

// Follows one music player through its MPRIS name on the session bus: a change of its playback status becomes the
// player's playback notification, and the name losing its owner becomes the player's termination.
class MprisPlayerWatch final : public QObject {
    Q_OBJECT

public:
    // Playback notifications go to `playerCenter`, the termination to `workspaceCenter`.
    MprisPlayerWatch(QDBusConnection sessionBus, const QString& busName, MusicPlayer player,
                     NotificationCenter& playerCenter, NotificationCenter& workspaceCenter, QObject* parent = nullptr);

    // What one PropertiesChanged signal of the player's object means: the playback notification named
    // `notificationName` when the player interface's PlaybackStatus changed to a string, else nothing. Every other
    // property (Metadata, Volume, ...) and every other interface is ignored.
    static std::optional<Notification> playbackNotification(const QString& notificationName, const QString& interface,
                                                            const QVariantMap& changed);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void playerVanished();

private:
    MusicPlayer player_;
    NotificationCenter& playerCenter_;
    NotificationCenter& workspaceCenter_;
    QDBusServiceWatcher ownerWatcher_;
};

} // namespace tarnwell
