#include "platform/gnome/MutterEventTracker.h"

namespace tarnwell {

namespace {

// Mutter's user-active watch fires at input of every kind, a mode change among them.
constexpr EventMask anyInput = EventMaskFlag::mouseMoved | EventMaskFlag::keyDown | EventMaskFlag::beginGesture |
                               EventMaskFlag::scrollWheel | EventMaskFlag::changeMode;

} // namespace

MutterEventTracker::MutterEventTracker(MutterIdleMonitor& monitor) : monitor_(monitor) {}

std::optional<MonitorToken> MutterEventTracker::addGlobalMonitorForEvents(EventMask mask,
                                                                          std::function<void(EventMaskFlag)> handler) {
    const MonitorToken token = monitors_.add(mask, std::move(handler));
    armWatch();
    return token;
}

void MutterEventTracker::removeMonitor(MonitorToken token) {
    monitors_.remove(token);
    if (monitors_.isEmpty() && userActiveWatch_) {
        monitor_.removeWatch(*userActiveWatch_);
        userActiveWatch_.reset();
    }
}

void MutterEventTracker::armWatch() {
    if (!userActiveWatch_ && !monitors_.isEmpty())
        userActiveWatch_ = monitor_.addUserActiveWatch([this] { userActive(); });
}

void MutterEventTracker::userActive() {
    userActiveWatch_.reset();
    monitors_.deliverInputOfUnknownKind(anyInput);
    armWatch();
}

} // namespace tarnwell
