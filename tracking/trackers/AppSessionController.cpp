#include "tracking/trackers/AppSessionController.h"

#include "tracking/web/WebAppleScriptGenerator.h"

namespace tarnwell {

AppSessionController::AppSessionController(std::shared_ptr<AppSessionProtocol> appSession,
                                           WebSessionControllerFactory webSessionControllerFactory)
    : webSessionControllerFactory_(std::move(webSessionControllerFactory)), appSession_(std::move(appSession)) {
    startWebSessionControllerIfBrowser();
}

void AppSessionController::endAppSession(const QDateTime& at) {
    if (!appSession_->isActive())
        return;
    if (wsc_) {
        if (const auto openWebSession = wsc_->appSession()->openWebSession())
            openWebSession->end(at);
        wsc_->discardLastWebSessionIfTooShort();
        wsc_->stopPolling();
    }
    appSession_->end(at);
}

void AppSessionController::resume(std::shared_ptr<AppSessionProtocol> appSession) {
    if (!appSession)
        return;
    appSession_ = std::move(appSession);
    appSession_->setEndTime(std::nullopt);
    startWebSessionControllerIfBrowser();
    if (isSupportedBrowser() && wsc_)
        wsc_->resumeLastWebSession();
}

bool AppSessionController::isSupportedBrowser() const {
    const auto& browsers = WebAppleScriptGenerator::supportedBrowsers();
    const auto browser = browsers.constFind(appSession_->appName());
    return browser != browsers.cend() && browser->bundleIdentifier == appSession_->bundleIdentifier();
}

void AppSessionController::startWebSessionControllerIfBrowser() {
    if (!isSupportedBrowser())
        return;
    // A browser whose controller cannot be built goes without web tracking; there is nothing to report.
    auto controller = webSessionControllerFactory_(appSession_);
    if (!controller)
        return;
    wsc_ = std::move(controller);
    wsc_->startPolling();
}

} // namespace tarnwell
