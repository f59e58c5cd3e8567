#pragma once

#include "tracking/records/DesktopApp.h"
#include "tracking/services/Notification.h"

#include <vector>

namespace tarnwell {

// A music player whose playback is tracked, and the notification it posts when its playback state changes.
struct MusicPlayer {
    DesktopApp app;
    QString notificationName;

    // Music, then Spotify.
    static const std::vector<MusicPlayer>& all();
    // Whether a playback notification reports the player as playing: only the exact string "Playing" does.
    static bool isPlaying(const Notification& notification);
};

} // namespace tarnwell
