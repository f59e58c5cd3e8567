#pragma once

#include "tracking/configuration/Configuration.h"

#include <memory>

namespace tarnwell::testing {

// A configuration with every key set, the service at `rootURL`.
inline std::unique_ptr<Configuration>
testConfiguration(const QString& rootURL = QStringLiteral("https://tarnwell.test"),
                  const QString& environment = QStringLiteral("Test")) {
    nlohmann::json dictionary = {
        {"ROOT_URL", rootURL.toStdString()},
        {"API_CLIENT_ID", "tarnwell-desktop"},
        {"API_CLIENT_SECRET", "fake-service-secret"},
        {"ENVIRONMENT", environment.toStdString()},
        {"SENTRY_DSN", ""},
        {"SECONDS_BETWEEN_API_SENDS", "30"},
    };
    return std::make_unique<Configuration>([dictionary] { return dictionary; });
}

} // namespace tarnwell::testing
