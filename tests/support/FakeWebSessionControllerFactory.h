#pragma once

#include "tracking/services/WebSessionControllerProtocol.h"

#include <QStringList>

#include <vector>

namespace tarnwell::testing {

// A web-session controller that only records what it was asked to do.
class FakeWebSessionController final : public WebSessionControllerProtocol {
public:
    explicit FakeWebSessionController(std::shared_ptr<AppSessionProtocol> appSession)
        : appSession_(std::move(appSession)) {}

    // The calls in order: "startPolling", "stopPolling", "resumeLastWebSession", "discardLastWebSessionIfTooShort".
    QStringList calls;

    std::shared_ptr<AppSessionProtocol> appSession() const override { return appSession_; }
    void startPolling() override { calls << QStringLiteral("startPolling"); }
    void stopPolling() override { calls << QStringLiteral("stopPolling"); }
    void resumeLastWebSession() override { calls << QStringLiteral("resumeLastWebSession"); }
    void discardLastWebSessionIfTooShort() override { calls << QStringLiteral("discardLastWebSessionIfTooShort"); }

private:
    std::shared_ptr<AppSessionProtocol> appSession_;
};

// Builds fake web-session controllers and keeps each one it built, oldest first.
class FakeWebSessionControllerFactory {
public:
    // Makes every build fail, as for a browser that cannot be asked.
    bool refuses = false;
    std::vector<std::shared_ptr<FakeWebSessionController>> built;

    WebSessionControllerFactory factory() {
        return [this](std::shared_ptr<AppSessionProtocol> appSession) -> std::shared_ptr<WebSessionControllerProtocol> {
            if (refuses)
                return nullptr;
            built.push_back(std::make_shared<FakeWebSessionController>(std::move(appSession)));
            return built.back();
        };
    }
};

} // namespace tarnwell::testing
