/*
 * Builds a Configuration from a fixed JSON dictionary that the provider lambda captures by value,
 * so every read returns the same keys. The service root and environment come from the arguments,
 * the timing values are fixed strings, and the bundle version key is added only when shortVersion
 * is given.
 */
#pragma once

#include "tracking/configuration/Configuration.h"

#include <memory>

namespace tarnwell::testing {

// A configuration with every key set, the service at `rootURL`; the version only when one is given.
inline std::unique_ptr<Configuration>
testConfiguration(const QString& rootURL = QStringLiteral("https://tarnwell.test"),
                  const QString& environment = QStringLiteral("Test"),
                  const std::optional<QString>& shortVersion = std::nullopt) {
    nlohmann::json dictionary = {
        {"ROOT_URL", rootURL.toStdString()},
        {"API_CLIENT_ID", "tarnwell-desktop"},
        {"API_CLIENT_SECRET", "fake-service-secret"},
        {"ENVIRONMENT", environment.toStdString()},
        {"SENTRY_DSN", ""},
        {"IDLE_POLLING_INTERVAL", "5"},
        {"MIN_IDLE_TIME", "120"},
        {"SECONDS_WEB_POLLING_INTERVAL", "2"},
        {"SECONDS_BETWEEN_API_SENDS", "30"},
        {"SECONDS_MIN_APP_SESSION", "3"},
        {"SECONDS_MIN_MUSIC_SESSION", "10"},
        {"SECONDS_MIN_WEB_SESSION", "3"},
        {"SECONDS_UNLISTED_TALLY_PERIOD", "300"},
        {"SECONDS_MIN_BETWEEN_UNLISTED_REPORTS", "30"},
        {"SECONDS_MAX_BETWEEN_UNLISTED_REPORTS", "120"},
    };
    // Without a shortVersion the key is left out of the dictionary entirely.
    if (shortVersion)
        dictionary["CFBundleShortVersionString"] = shortVersion->toStdString();
    // The dictionary is copied into the lambda, so the returned configuration refers to none of
    // this function's locals.
    return std::make_unique<Configuration>([dictionary] { return dictionary; });
}

} // namespace tarnwell::testing
