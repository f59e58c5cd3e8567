#pragma once

#include "tracking/records/DesktopApp.h"
#include "tracking/records/UserActivity.h"
#include "tracking/records/WebSession.h"

#include <memory>
#include <vector>

namespace tarnwell {

// One stretch of one frontmost application; for a supported browser, with the web sessions of that stretch.
class AppSessionProtocol : public virtual UserActivityProtocol {
public:
    using WebSessions = std::vector<std::shared_ptr<WebSessionProtocol>>;

    virtual const QString& appName() const = 0;
    virtual const QString& bundleIdentifier() const = 0;
    virtual const DesktopApp& desktopApp() const = 0;
    // Oldest first. Trackers append, drop the last one and reopen them.
    virtual WebSessions& webSessions() = 0;
    virtual const WebSessions& webSessions() const = 0;
    // The oldest web session that is still open, if any.
    virtual std::shared_ptr<WebSessionProtocol> openWebSession() const = 0;
    // Removes and returns, in their order, the ended web sessions whose end still equals their snapshot entry.
    virtual WebSessions removeSentWebSessions(const EndTimeSnapshot& snapshot) = 0;
};

class AppSession final : public UserActivity, public AppSessionProtocol {
public:
    // A missing name becomes "Unknown App" and a missing identifier "unknown.bundle.id", each on its own.
    AppSession(const std::optional<QString>& appName, const std::optional<QString>& bundleIdentifier,
               QDateTime startTime = QDateTime::currentDateTimeUtc());

    const QString& appName() const override { return desktopApp_.appName; }
    const QString& bundleIdentifier() const override { return desktopApp_.bundleIdentifier; }
    const DesktopApp& desktopApp() const override { return desktopApp_; }
    WebSessions& webSessions() override { return webSessions_; }
    const WebSessions& webSessions() const override { return webSessions_; }
    std::shared_ptr<WebSessionProtocol> openWebSession() const override;
    WebSessions removeSentWebSessions(const EndTimeSnapshot& snapshot) override;

    void write(UploadBodyWriter& body) override;

private:
    DesktopApp desktopApp_;
    WebSessions webSessions_;
};

} // namespace tarnwell
