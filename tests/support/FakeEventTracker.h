#pragma once

#include "tracking/services/EventTrackerProtocol.h"

#include <map>
#include <vector>

namespace tarnwell::testing {

// Global input monitors that the test feeds with events by hand.
class FakeEventTracker final : public EventTrackerProtocol {
public:
    // Makes the platform refuse every monitor.
    bool refuses = false;
    // How many monitors were ever installed.
    int installCount = 0;

    std::optional<MonitorToken> addGlobalMonitorForEvents(EventMask mask,
                                                          std::function<void(EventMaskFlag event)> handler) override {
        if (refuses)
            return std::nullopt;
        ++installCount;
        monitors_.emplace(nextToken_, Monitor{mask, std::move(handler)});
        return nextToken_++;
    }
    void removeMonitor(MonitorToken token) override { monitors_.erase(token); }

    std::size_t monitorCount() const { return monitors_.size(); }

    // Hands the event to every monitor whose mask holds it.
    void send(EventMaskFlag event) {
        std::vector<std::function<void(EventMaskFlag)>> handlers; // a handler may remove its own monitor
        for (const auto& [token, monitor] : monitors_)
            if (monitor.mask.testFlag(event))
                handlers.push_back(monitor.handler);
        for (const auto& handler : handlers)
            handler(event);
    }

private:
    struct Monitor {
        EventMask mask;
        std::function<void(EventMaskFlag)> handler;
    };
    std::map<MonitorToken, Monitor> monitors_;
    MonitorToken nextToken_ = 1;
};

} // namespace tarnwell::testing
