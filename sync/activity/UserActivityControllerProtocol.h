#pragma once

namespace tarnwell {

// The tracking coordinator as the sign-in sees it.
class UserActivityControllerProtocol {
public:
    virtual ~UserActivityControllerProtocol() = default;

    virtual void startTracking() = 0;
};

} // namespace tarnwell
