#pragma once

#include "tracking/records/MusicSession.h"
#include "tracking/services/Clock.h"
#include "tracking/services/DistributedNotificationObserving.h"
#include "tracking/services/NotificationCenter.h"
#include "tracking/trackers/MusicPlayer.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwell {

class SessionBatchController;

// Records the playback of the music players as music sessions of the batch. A pause shorter than the minimum
// session joins the stretches on both sides into one session; a session that stays shorter than that is dropped
// unless an upload already carried it. While the user is away the tracker is suspended: it follows the players'
// states but opens nothing.
class MusicPlaybackTracker : public std::enable_shared_from_this<MusicPlaybackTracker> {
public:
    struct PlayerState {
        // The player's last reported state.
        bool isPlaying = false;
        // Open, and in the batch.
        std::shared_ptr<MusicSession> openSession;
        // The most recently closed session, reopened when playback starts again soon enough.
        std::shared_ptr<MusicSession> lastSession;
    };

    MusicPlaybackTracker(DistributedNotificationObserving& distributedNotificationCenter,
                         NotificationCenter& workspaceNotificationCenter, Clock now, double minSessionDuration);
    ~MusicPlaybackTracker();

    // Starts from a clean tracker. The batch controller is held weakly, and the tracker's notification handlers
    // hold the tracker weakly.
    void start(const std::shared_ptr<SessionBatchController>& sessionBatchController);
    // Forgets the players; open sessions stay open in the batch.
    void stop();

    void suspend(const QDateTime& at, bool resetPlaying);
    void closeAllSessions(const QDateTime& at);
    void openSession(const MusicPlayer& player, const QDateTime& at);

    bool isSuspended() const { return isSuspended_; }
    void setSuspended(bool suspended) { isSuspended_ = suspended; }
    // By bundle identifier; an entry for each player while started.
    const std::map<QString, PlayerState>& states() const { return states_; }
    QDateTime now() const { return now_(); }

private:
    void handlePlayerNotification(const Notification& notification, const MusicPlayer& player);
    void applyPlayerState(bool playing, const MusicPlayer& player, const QDateTime& at);
    void handleAppTermination(const Notification& notification);
    void playerDidQuit(const QString& bundleIdentifier, const QDateTime& at);
    void closeSession(const QString& bundleIdentifier, const QDateTime& at);
    void removeObservers();

    DistributedNotificationObserving& distributedNotificationCenter_;
    NotificationCenter& workspaceNotificationCenter_;
    Clock now_;
    double minSessionDuration_;
    bool isSuspended_ = false;
    std::map<QString, PlayerState> states_;
    std::vector<ObserverToken> playerObservers_;
    std::optional<ObserverToken> terminationObserver_;
    std::weak_ptr<SessionBatchController> sessionBatchController_;
};

} // namespace tarnwell
