#pragma once

#include <QCoroTask>

#include <optional>

namespace tarnwell {

// The desktop session's accessibility switch. A browser puts its pages on the accessibility bus, where web
// tracking reads its front tab, only when accessibility was on at the time it started; the warning of a browser
// that refused lets the user switch it on from here. Both calls are asynchronous and never fail towards the caller.
// Main thread.
class AccessibilitySwitchProtocol {
public:
    virtual ~AccessibilitySwitchProtocol() = default;

    // Whether the session's accessibility is on; none when the session has no accessibility bus to ask.
    virtual QCoro::Task<std::optional<bool>> isOn() = 0;
    // Switches the session's accessibility on; true once the session has taken it, false when it could not be
    // reached or refused. Browsers already running are not affected.
    virtual QCoro::Task<bool> switchOn() = 0;
};

} // namespace tarnwell
