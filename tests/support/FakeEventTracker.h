#pragma once

#include "platform/linux/MonitorRegistry.h"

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
        return monitors_.add(mask, std::move(handler));
    }
    void removeMonitor(MonitorToken token) override { monitors_.remove(token); }

    std::size_t monitorCount() const { return monitors_.size(); }

    // Hands the event to every monitor whose mask holds it.
    void send(EventMaskFlag event) { monitors_.deliver(event); }

private:
    MonitorRegistry monitors_;
};

} // namespace tarnwell::testing
