#pragma once

#include "tracking/records/AppSession.h"
#include "tracking/services/WebSessionControllerProtocol.h"

#include <QDateTime>

#include <memory>

namespace tarnwell {

// Drives the current application session and, for a supported browser, the web tracking inside it.
class AppSessionControllerProtocol {
public:
    virtual ~AppSessionControllerProtocol() = default;

    virtual std::shared_ptr<AppSessionProtocol> appSession() const = 0;
    // Closes the session and its open web session at `at`; a session that is already closed stays as it is.
    virtual void endAppSession(const QDateTime& at) = 0;
    // Takes over `appSession` and reopens it, so that the time since it ended counts as time in it.
    virtual void resume(std::shared_ptr<AppSessionProtocol> appSession) = 0;
};

class AppSessionController final : public AppSessionControllerProtocol {
public:
    // Starts web tracking at once when the session is a supported browser's.
    AppSessionController(std::shared_ptr<AppSessionProtocol> appSession,
                         WebSessionControllerFactory webSessionControllerFactory);

    std::shared_ptr<AppSessionProtocol> appSession() const override { return appSession_; }
    void endAppSession(const QDateTime& at) override;
    void resume(std::shared_ptr<AppSessionProtocol> appSession) override;

private:
    // The name must be in the browser table and the bundle identifier must be the one listed for it.
    bool isSupportedBrowser() const;
    void startWebSessionControllerIfBrowser();

    // Released last: releasing it stops its polling.
    std::shared_ptr<WebSessionControllerProtocol> wsc_;
    WebSessionControllerFactory webSessionControllerFactory_;
    std::shared_ptr<AppSessionProtocol> appSession_;
};

} // namespace tarnwell
