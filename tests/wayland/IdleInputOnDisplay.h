#pragma once

#include "platform/wayland/WaylandIdleInput.h"

#include <QRegularExpression>
#include <QTest>

namespace tarnwell::testing {

// The idle input of the compositor of WAYLAND_DISPLAY over a connection of its own, as a desktop makes it; without a
// compositor the idle time is 0 and every monitor is refused.
class IdleInputOnDisplay {
public:
    explicit IdleInputOnDisplay(Clock clock = systemNow,
                                std::chrono::milliseconds inputWindow = WaylandIdleEventSource::defaultInputWindow)
        : connection_(WaylandConnection::open()), input_(connection_.get(), std::move(clock), inputWindow) {}

    // Made where no compositor is named (WAYLAND_DISPLAY unset for the while), as the idle time and the monitors
    // each say in the log.
    static std::unique_ptr<IdleInputOnDisplay> withoutCompositor(
        Clock clock = systemNow, std::chrono::milliseconds inputWindow = WaylandIdleEventSource::defaultInputWindow) {
        const QByteArray display = qgetenv("WAYLAND_DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        for (int adapter = 0; adapter < 2; ++adapter)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^No Wayland compositor")));
        auto input = std::make_unique<IdleInputOnDisplay>(std::move(clock), inputWindow);
        qputenv("WAYLAND_DISPLAY", display);
        return input;
    }

    EventSourceProtocol& source() { return input_.eventSource(); }
    EventTrackerProtocol& tracker() { return input_.eventTracker(); }

private:
    std::unique_ptr<WaylandConnection> connection_;
    WaylandIdleInput input_;
};

} // namespace tarnwell::testing
