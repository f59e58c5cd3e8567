#include "tracking/trackers/MusicPlayer.h"

namespace tarnwell {

const std::vector<MusicPlayer>& MusicPlayer::all() {
    static const std::vector<MusicPlayer> players{
        {{QStringLiteral("Music"), QStringLiteral("com.apple.Music")}, QStringLiteral("com.apple.Music.playerInfo")},
        {{QStringLiteral("Spotify"), QStringLiteral("com.spotify.client")},
         QStringLiteral("com.spotify.client.PlaybackStateChanged")},
    };
    return players;
}

bool MusicPlayer::isPlaying(const Notification& notification) {
    const QVariant state = notification.userInfo.value(QStringLiteral("Player State"));
    return state.typeId() == QMetaType::QString && state.toString() == QStringLiteral("Playing");
}

} // namespace tarnwell
