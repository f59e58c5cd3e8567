#pragma once

#include "tracking/services/Clock.h"
#include "tracking/services/ErrorLoggerProtocol.h"
#include "tracking/services/ScriptServiceProtocol.h"
#include "tracking/services/TimerProviderProtocol.h"
#include "tracking/services/WebSessionControllerProtocol.h"
#include "tracking/web/AutomationPermissionStore.h"
#include "tracking/web/URLParser.h"

namespace tarnwell {

// Makes an open web session for the domain, starting at the given time.
using WebSessionType =
    std::function<std::shared_ptr<WebSessionProtocol>(const QString& domain, const QDateTime& start)>;

// Polls the front tab of the browser of one application session for its URL and keeps the session supplied with
// one web session per uninterrupted stretch on one domain. It also records and clears the browser's refusal of
// Automation access. Main thread only.
//
// Life cycle: made -> polling requested (the timer's creation is queued) -> polling -> stopped, for good. A
// controller is owned through the handle that make() returns: letting go of it stops the controller at that
// moment, even while queued work still keeps the object alive. So an old controller whose work runs late never
// starts a timer nor touches a web session that a newer controller of the same application session has reopened.
class WebSessionController final : public WebSessionControllerProtocol,
                                   public std::enable_shared_from_this<WebSessionController> {
public:
    struct Dependencies {
        std::shared_ptr<ScriptServiceProtocol> scriptService;
        std::shared_ptr<ErrorLoggerProtocol> errorLogger;
        std::shared_ptr<TimerProviderProtocol> timerProvider;
        WebSessionType webSessionType;
        AutomationPermissionStore* permissionStore = nullptr;
        Clock clock;
        // Seconds between polls.
        double webPollingInterval = 0;
        // Closed web sessions shorter than this many seconds are discarded.
        double minWebSessionDuration = 0;
        // Makes the platform's script objects.
        ScriptType scriptType;
    };

    static std::shared_ptr<WebSessionController> make(std::shared_ptr<AppSessionProtocol> appSession,
                                                      Dependencies dependencies);
    // Builds controllers, each with the same dependencies.
    static WebSessionControllerFactory factory(Dependencies dependencies);

    ~WebSessionController() override;

    std::shared_ptr<AppSessionProtocol> appSession() const override { return appSession_; }
    // The domain last seen by a poll or restored by resumeLastWebSession().
    const std::optional<QString>& domain() const { return domain_; }

    void startPolling() override;
    void stopPolling() override;
    void resumeLastWebSession() override;
    void discardLastWebSessionIfTooShort() override;

private:
    WebSessionController(std::shared_ptr<AppSessionProtocol> appSession, Dependencies dependencies);

    std::shared_ptr<ScriptLibraryProtocol> scriptForBrowser();
    void scheduleTimer(const std::shared_ptr<ScriptLibraryProtocol>& script);
    void poll(const std::shared_ptr<ScriptLibraryProtocol>& script);
    static void handleResult(const std::weak_ptr<WebSessionController>& controller, const QString& browser,
                             const std::shared_ptr<ScriptLibraryResponseProtocol>& reply,
                             const std::shared_ptr<const ReportableError>& error);
    void handlePermission(const std::shared_ptr<ScriptLibraryResponseProtocol>& reply, const ReportableError* error);
    void switchDomain(const std::optional<QString>& domain);
    void endOpenWebSession(const QDateTime& at);

    std::shared_ptr<AppSessionProtocol> appSession_;
    Dependencies dependencies_;
    std::optional<QString> domain_;
    std::unique_ptr<TimerProtocol> timer_;
    URLParser urlParser_;
    bool stopped_ = false;
};

} // namespace tarnwell
