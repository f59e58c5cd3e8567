#include "platform/dbus/MprisNotificationCenter.h"

#include <algorithm>

namespace tarnwell {

namespace {

struct MprisSource {
    QString busName;
    QString bundleIdentifier;
};

const MprisSource sources[] = {
    {QStringLiteral("org.mpris.MediaPlayer2.spotify"), QStringLiteral("com.spotify.client")},
};

const MusicPlayer& playerWithBundleIdentifier(const QString& bundleIdentifier) {
    const auto& players = MusicPlayer::all();
    return *std::ranges::find(players, bundleIdentifier, [](const MusicPlayer& p) { return p.app.bundleIdentifier; });
}

} // namespace

MprisNotificationCenter::MprisNotificationCenter(QDBusConnection sessionBus, NotificationCenter& workspaceCenter) {
    for (const auto& source : sources)
        watches_.push_back(std::make_unique<MprisPlayerWatch>(sessionBus, source.busName,
                                                              playerWithBundleIdentifier(source.bundleIdentifier),
                                                              playerCenter_, workspaceCenter));
}

bool MprisNotificationCenter::reportsQuitOf(const QString& bundleIdentifier) {
    return std::ranges::any_of(sources,
                               [&](const MprisSource& source) { return source.bundleIdentifier == bundleIdentifier; });
}

ObserverToken MprisNotificationCenter::addObserver(const QString& name,
                                                   std::function<void(const Notification&)> handler) {
    return playerCenter_.addObserver(name, std::move(handler));
}

void MprisNotificationCenter::removeObserver(ObserverToken token) {
    playerCenter_.removeObserver(token);
}

} // namespace tarnwell
