#pragma once

#include "platform/dbus/MprisPlayerWatch.h"

#include <memory>
#include <vector>

namespace tarnwell {

// The music players' playback notifications, as their MPRIS names on the session bus report them. Only Spotify has
// such a source here; Music exists on macOS alone, so nothing is ever posted for it.
class MprisNotificationCenter final : public DistributedNotificationObserving {
public:
    // The players' terminations are posted to `workspaceCenter`.
    MprisNotificationCenter(QDBusConnection sessionBus, NotificationCenter& workspaceCenter);

    // Whether the application is a player whose quit its MPRIS name posts; the workspace leaves such quits to it,
    // so that each quit is posted once.
    static bool reportsQuitOf(const QString& bundleIdentifier);

    ObserverToken addObserver(const QString& name, std::function<void(const Notification&)> handler) override;
    void removeObserver(ObserverToken token) override;

private:
    NotificationCenter playerCenter_;
    // Declared after the centre they post into, so they are destroyed first.
    std::vector<std::unique_ptr<MprisPlayerWatch>> watches_;
};

} // namespace tarnwell
