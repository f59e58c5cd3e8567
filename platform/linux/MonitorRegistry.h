#pragma once

#include "tracking/services/EventTrackerProtocol.h"

#include <map>

namespace tarnwell {

// The global input monitors a desktop's event tracker has installed: each one's token, mask and handler. A handler
// may add or remove monitors, its own among them, while it runs: one removed before its turn is not called. Main
// thread.
class MonitorRegistry final {
public:
    using Handler = std::function<void(EventMaskFlag event)>;

    // Installs a monitor under a token no other monitor of this registry had.
    MonitorToken add(EventMask mask, Handler handler);
    // False when no monitor has the token (never installed, or removed already).
    bool remove(MonitorToken token);

    bool isEmpty() const { return monitors_.empty(); }
    std::size_t size() const { return monitors_.size(); }
    // The events some monitor wants: what the tracker must listen to.
    EventMask wantedEvents() const;

    // Calls each monitor whose mask holds the event, in the order they were installed.
    void deliver(EventMaskFlag event) const;
    // Input of which the desktop tells only that it came, and that may have been any of `kinds`: each monitor whose
    // mask holds one of them hears it as the first of them in its mask, in the order of the flags (mouse moved, key
    // down, gesture, wheel, mode change); a monitor of none of them is not called.
    void deliverInputOfUnknownKind(EventMask kinds) const;

private:
    struct Monitor {
        EventMask mask;
        Handler handler;
    };

    std::map<MonitorToken, Monitor> monitors_;
    MonitorToken nextToken_ = 1;
};

} // namespace tarnwell
