#include "platform/wayland/WaylandIdleEventTracker.h"

#include <QtGlobal>

namespace tarnwell {
namespace {

// The kinds of input a report of input may stand for.
constexpr EventMask inputKinds =
    EventMaskFlag::mouseMoved | EventMaskFlag::keyDown | EventMaskFlag::beginGesture | EventMaskFlag::scrollWheel;

} // namespace

WaylandIdleEventTracker::WaylandIdleEventTracker(WaylandIdleNotifier* notifier) : notifier_(notifier) {
    if (!notifier_)
        qInfo("No Wayland compositor with an idle protocol: global input monitors are not available.");
}

std::optional<MonitorToken>
WaylandIdleEventTracker::addGlobalMonitorForEvents(EventMask mask, std::function<void(EventMaskFlag)> handler) {
    if (!notifier_)
        return std::nullopt;
    const MonitorToken token = monitors_.add(mask, std::move(handler));
    // With no timeout the notification is idle at once, so the very next input resumes it.
    if (!notification_)
        notification_ =
            notifier_->notify(std::chrono::milliseconds(0),
                              {.idled = [] {}, .resumed = [this] { monitors_.deliverInputOfUnknownKind(inputKinds); }});
    return token;
}

void WaylandIdleEventTracker::removeMonitor(MonitorToken token) {
    if (monitors_.remove(token) && monitors_.isEmpty())
        notification_.reset();
}

} // namespace tarnwell
