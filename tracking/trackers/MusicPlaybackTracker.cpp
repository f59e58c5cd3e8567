#include "tracking/trackers/MusicPlaybackTracker.h"

#include "tracking/services/MainThread.h"
#include "tracking/services/RunningApplication.h"
#include "tracking/trackers/SessionBatchController.h"

#include <algorithm>

namespace tarnwell {

MusicPlaybackTracker::MusicPlaybackTracker(DistributedNotificationObserving& distributedNotificationCenter,
                                           NotificationCenter& workspaceNotificationCenter, Clock now,
                                           double minSessionDuration)
    : distributedNotificationCenter_(distributedNotificationCenter),
      workspaceNotificationCenter_(workspaceNotificationCenter), now_(std::move(now)),
      minSessionDuration_(minSessionDuration) {}

MusicPlaybackTracker::~MusicPlaybackTracker() {
    removeObservers();
}

void MusicPlaybackTracker::start(const std::shared_ptr<SessionBatchController>& sessionBatchController) {
    stop();
    sessionBatchController_ = sessionBatchController;
    const std::weak_ptr<MusicPlaybackTracker> weakSelf = weak_from_this();
    for (const MusicPlayer& player : MusicPlayer::all()) {
        states_[player.app.bundleIdentifier] = PlayerState{};
        playerObservers_.push_back(distributedNotificationCenter_.addObserver(
            player.notificationName, [weakSelf, player](const Notification& notification) {
                if (const auto self = weakSelf.lock())
                    self->handlePlayerNotification(notification, player);
            }));
    }
    terminationObserver_ = workspaceNotificationCenter_.addObserver(WorkspaceNotification::didTerminateApplication,
                                                                    [weakSelf](const Notification& notification) {
                                                                        if (const auto self = weakSelf.lock())
                                                                            self->handleAppTermination(notification);
                                                                    });
}

void MusicPlaybackTracker::stop() {
    removeObservers();
    sessionBatchController_.reset();
    states_.clear();
    isSuspended_ = false;
}

void MusicPlaybackTracker::removeObservers() {
    for (const ObserverToken token : playerObservers_)
        distributedNotificationCenter_.removeObserver(token);
    playerObservers_.clear();
    if (terminationObserver_) {
        workspaceNotificationCenter_.removeObserver(*terminationObserver_);
        terminationObserver_.reset();
    }
}

void MusicPlaybackTracker::suspend(const QDateTime& at, bool resetPlaying) {
    closeAllSessions(at);
    isSuspended_ = true;
    if (resetPlaying)
        for (auto& [bundleIdentifier, state] : states_)
            state.isPlaying = false;
}

void MusicPlaybackTracker::closeAllSessions(const QDateTime& at) {
    for (const auto& [bundleIdentifier, state] : states_)
        closeSession(bundleIdentifier, at);
}

void MusicPlaybackTracker::openSession(const MusicPlayer& player, const QDateTime& at) {
    const auto sessionBatchController = sessionBatchController_.lock();
    const auto state = states_.find(player.app.bundleIdentifier);
    if (!sessionBatchController || state == states_.end() || state->second.openSession)
        return;
    auto& musicSessions = sessionBatchController->sessionBatch().musicSessions();

    // A pause shorter than the minimum session continues the last session, pause included; that session may have
    // been dropped from the batch as too short when it closed.
    const auto& last = state->second.lastSession;
    if (last && last->endTime() && last->endTime()->msecsTo(at) / 1000.0 < minSessionDuration_) {
        last->setEndTime(std::nullopt);
        if (std::ranges::find(musicSessions, last) == musicSessions.end())
            musicSessions.push_back(last);
        state->second.openSession = last;
        return;
    }
    auto session = std::make_shared<MusicSession>(player.app, at);
    musicSessions.push_back(session);
    state->second.openSession = std::move(session);
}

void MusicPlaybackTracker::handlePlayerNotification(const Notification& notification, const MusicPlayer& player) {
    // The time and state are those of the delivery, not of the turn that handles them.
    const QDateTime at = now_();
    const bool playing = MusicPlayer::isPlaying(notification);
    postToMainThread([weakSelf = weak_from_this(), playing, player, at] {
        if (const auto self = weakSelf.lock())
            self->applyPlayerState(playing, player, at);
    });
}

void MusicPlaybackTracker::applyPlayerState(bool playing, const MusicPlayer& player, const QDateTime& at) {
    const auto sessionBatchController = sessionBatchController_.lock();
    if (!sessionBatchController || !states_.contains(player.app.bundleIdentifier))
        return;
    // An unnoticed absence is closed first; it may suspend the tracker.
    sessionBatchController->idleTimeController().endSessionsAfterTimerGap(*sessionBatchController);
    states_[player.app.bundleIdentifier].isPlaying = playing;
    if (isSuspended_)
        return;
    if (playing)
        openSession(player, at);
    else
        closeSession(player.app.bundleIdentifier, at);
}

void MusicPlaybackTracker::handleAppTermination(const Notification& notification) {
    const QDateTime at = now_();
    const QVariant entry = notification.userInfo.value(WorkspaceNotification::applicationKey);
    if (entry.metaType() != QMetaType::fromType<RunningApplication>())
        return;
    const auto bundleIdentifier = entry.value<RunningApplication>().bundleIdentifier;
    if (!bundleIdentifier)
        return;
    postToMainThread([weakSelf = weak_from_this(), bundleIdentifier = *bundleIdentifier, at] {
        if (const auto self = weakSelf.lock())
            self->playerDidQuit(bundleIdentifier, at);
    });
}

void MusicPlaybackTracker::playerDidQuit(const QString& bundleIdentifier, const QDateTime& at) {
    const auto sessionBatchController = sessionBatchController_.lock();
    if (!sessionBatchController || !states_.contains(bundleIdentifier))
        return;
    sessionBatchController->idleTimeController().endSessionsAfterTimerGap(*sessionBatchController);
    states_[bundleIdentifier].isPlaying = false;
    closeSession(bundleIdentifier, at);
}

void MusicPlaybackTracker::closeSession(const QString& bundleIdentifier, const QDateTime& at) {
    const auto state = states_.find(bundleIdentifier);
    if (state == states_.end() || !state->second.openSession)
        return;
    const auto session = std::exchange(state->second.openSession, nullptr);
    session->end(at);
    state->second.lastSession = session;
    // A session that an upload already carried stays, however short: the service may have it.
    if (session->wasSent() || *session->duration() >= minSessionDuration_)
        return;
    if (const auto sessionBatchController = sessionBatchController_.lock())
        std::erase(sessionBatchController->sessionBatch().musicSessions(), session);
}

} // namespace tarnwell
