#include "tracking/web/WebSessionController.h"

#include "tracking/services/MainThread.h"
#include "tracking/web/WebAppleScriptGenerator.h"
#include "tracking/web/WebScriptCache.h"

namespace tarnwell {

namespace {

// The user has not allowed this application to control the browser.
constexpr int automationRefused = -1743;

} // namespace

std::shared_ptr<WebSessionController> WebSessionController::make(std::shared_ptr<AppSessionProtocol> appSession,
                                                                 Dependencies dependencies) {
    std::shared_ptr<WebSessionController> controller(
        new WebSessionController(std::move(appSession), std::move(dependencies)));
    // The handle shares the object, not its ownership: queued work keeps the object, the owner's release stops it.
    return {controller.get(), [controller](WebSessionController*) mutable {
                controller->stopPolling();
                controller.reset();
            }};
}

WebSessionControllerFactory WebSessionController::factory(Dependencies dependencies) {
    return [dependencies = std::move(dependencies)](std::shared_ptr<AppSessionProtocol> appSession) {
        return make(std::move(appSession), dependencies);
    };
}

WebSessionController::WebSessionController(std::shared_ptr<AppSessionProtocol> appSession, Dependencies dependencies)
    : appSession_(std::move(appSession)), dependencies_(std::move(dependencies)) {}

WebSessionController::~WebSessionController() {
    stopPolling();
}

void WebSessionController::startPolling() {
    const auto script = scriptForBrowser();
    if (!script)
        return;
    postToMainThread([self = shared_from_this(), script] { self->scheduleTimer(script); });
}

void WebSessionController::stopPolling() {
    // A second stop would end a web session that a newer controller of the same application session reopened.
    if (stopped_)
        return;
    stopped_ = true;
    endOpenWebSession(dependencies_.clock());
    discardLastWebSessionIfTooShort();
    timer_.reset();
}

void WebSessionController::resumeLastWebSession() {
    auto& webSessions = appSession_->webSessions();
    if (webSessions.empty())
        return;
    const auto& last = webSessions.back();
    last->setEndTime(std::nullopt);
    domain_ = last->webDomain().domain;
}

void WebSessionController::discardLastWebSessionIfTooShort() {
    auto& webSessions = appSession_->webSessions();
    if (webSessions.empty())
        return;
    const auto length = webSessions.back()->duration();
    if (length && *length < dependencies_.minWebSessionDuration)
        webSessions.pop_back();
}

std::shared_ptr<ScriptLibraryProtocol> WebSessionController::scriptForBrowser() {
    const QString& name = appSession_->appName();
    auto& cachedScripts = WebScriptCache::shared().cachedScripts;
    if (const auto cached = cachedScripts.constFind(name); cached != cachedScripts.cend())
        return *cached;

    std::shared_ptr<ScriptLibraryProtocol> script;
    try {
        script =
            dependencies_.scriptService->makeScript(WebAppleScriptGenerator::script(name), dependencies_.scriptType);
    } catch (const ReportableError&) {
        return nullptr; // this browser is not polled; nothing worth a report
    }
    // Cached whatever the compile reports: a failing script is still run, and each failure reported.
    dependencies_.scriptService->compile(script, name, dependencies_.errorLogger);
    cachedScripts.insert(name, script);
    return script;
}

void WebSessionController::scheduleTimer(const std::shared_ptr<ScriptLibraryProtocol>& script) {
    if (stopped_)
        return;
    timer_ = dependencies_.timerProvider->scheduledTimer(dependencies_.webPollingInterval, true,
                                                         [weak = weak_from_this(), script] {
                                                             if (const auto self = weak.lock())
                                                                 self->poll(script);
                                                         });
}

void WebSessionController::poll(const std::shared_ptr<ScriptLibraryProtocol>& script) {
    const QString name = appSession_->appName();
    auto& inFlight = WebScriptCache::shared().browsersWithQueryInFlight;
    if (inFlight.contains(name))
        return; // a slow query makes ticks skip, never pile up
    inFlight.insert(name);
    dependencies_.scriptService->execute(
        script, name, dependencies_.errorLogger,
        [weak = weak_from_this(), name](std::shared_ptr<ScriptLibraryResponseProtocol> reply,
                                        std::shared_ptr<const ReportableError> error) {
            postToMainThread([weak, name, reply = std::move(reply), error = std::move(error)] {
                handleResult(weak, name, reply, error);
            });
        });
}

void WebSessionController::handleResult(const std::weak_ptr<WebSessionController>& controller, const QString& browser,
                                        const std::shared_ptr<ScriptLibraryResponseProtocol>& reply,
                                        const std::shared_ptr<const ReportableError>& error) {
    WebScriptCache::shared().browsersWithQueryInFlight.remove(browser);
    const auto self = controller.lock();
    if (!self)
        return;
    self->handlePermission(reply, error.get());
    // A late result touches no web session: the application session has ended, or was resumed under a newer
    // controller.
    if (self->stopped_ || !self->appSession_->isActive())
        return;
    const auto text = reply ? reply->stringValue() : std::nullopt;
    if (!text)
        return; // no window, or a failed query: the current web session goes on
    const auto domain = self->urlParser_.domain(*text);
    if (domain != self->domain_)
        self->switchDomain(domain);
}

void WebSessionController::handlePermission(const std::shared_ptr<ScriptLibraryResponseProtocol>& reply,
                                            const ReportableError* error) {
    // Separate work items that read the session's names and the time when they run.
    const auto executionError = dynamic_cast<const ScriptExecutionError*>(error);
    if (executionError && executionError->errorNumber == automationRefused) {
        postToMainThread([self = shared_from_this()] {
            self->dependencies_.permissionStore->recordDenied(
                self->appSession_->bundleIdentifier(), self->appSession_->appName(), self->dependencies_.clock());
        });
    } else if (reply && reply->stringValue()) {
        postToMainThread([self = shared_from_this()] {
            self->dependencies_.permissionStore->clearDenied(self->appSession_->bundleIdentifier());
        });
    }
}

void WebSessionController::switchDomain(const std::optional<QString>& domain) {
    const QDateTime now = dependencies_.clock();
    endOpenWebSession(now);
    discardLastWebSessionIfTooShort();
    domain_ = domain;
    if (domain)
        appSession_->webSessions().push_back(dependencies_.webSessionType(*domain, now));
}

void WebSessionController::endOpenWebSession(const QDateTime& at) {
    if (const auto open = appSession_->openWebSession())
        open->end(at);
}

} // namespace tarnwell
