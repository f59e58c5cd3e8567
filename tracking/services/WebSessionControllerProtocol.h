#pragma once

#include "tracking/records/AppSession.h"

#include <functional>
#include <memory>

namespace tarnwell {

// Keeps a supported browser's application session supplied with web sessions while the browser is frontmost.
// Releasing the controller stops its polling.
class WebSessionControllerProtocol {
public:
    virtual ~WebSessionControllerProtocol() = default;

    virtual std::shared_ptr<AppSessionProtocol> appSession() const = 0;
    virtual void startPolling() = 0;
    // Ends the open web session (discarding it when too short) and stops the timer.
    virtual void stopPolling() = 0;
    // Reopens the last web session and makes its domain the current one.
    virtual void resumeLastWebSession() = 0;
    virtual void discardLastWebSessionIfTooShort() = 0;
};

// Builds the web-session controller for an application session; nullptr when it cannot be built.
using WebSessionControllerFactory =
    std::function<std::shared_ptr<WebSessionControllerProtocol>(std::shared_ptr<AppSessionProtocol> appSession)>;

} // namespace tarnwell
