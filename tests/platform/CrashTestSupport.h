#pragma once

#include "tests/support/FakeServiceProcess.h"
#include "tracking/configuration/Configuration.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tarnwell::testing {

// A configuration of the values the crash reporter reads; `values` adds to or replaces the defaults, and a null
// value removes the key. Every fatal stop is recorded in `stops` and then thrown.
inline std::unique_ptr<Configuration> crashConfiguration(const nlohmann::json& values, QStringList* stops = nullptr) {
    nlohmann::json dictionary = {
        {"ROOT_URL", "https://tarnwell.test"},
        {"ENVIRONMENT", "Production"},
        {"SENTRY_DSN", "https://public123@intake.test/42"},
        {"CFBundleShortVersionString", "1.2.3"},
    };
    for (const auto& [key, value] : values.items()) {
        if (value.is_null())
            dictionary.erase(key);
        else
            dictionary[key] = value;
    }
    return std::make_unique<Configuration>([dictionary] { return dictionary; },
                                           [stops](const QString& message) {
                                               if (stops)
                                                   stops->append(message);
                                               throw std::runtime_error(message.toStdString());
                                           });
}

// The JSON text of a value, so that a comparison keeps the JSON types and a failure shows both sides.
inline QString dumped(const nlohmann::json& value) {
    return QString::fromStdString(value.dump());
}

// One envelope that reached the fake service.
struct ReceivedEnvelope {
    nlohmann::json logged;
    nlohmann::json header;
    nlohmann::json itemHeader;
    std::string payload;
    nlohmann::json event;

    std::string requestHeader(const char* name) const { return logged["headers"].value(name, std::string()); }
};

// The envelopes in the service's request log, oldest first.
inline std::vector<ReceivedEnvelope> receivedEnvelopes(FakeServiceProcess& service) {
    std::vector<ReceivedEnvelope> envelopes;
    for (const nlohmann::json& logged : service.requests()) {
        const std::string path = logged["path"];
        if (!path.ends_with("/envelope/"))
            continue;
        const std::string body = logged["body"];
        const std::size_t first = body.find('\n');
        const std::size_t second = body.find('\n', first + 1);
        ReceivedEnvelope envelope{.logged = logged,
                                  .header = nlohmann::json::parse(body.substr(0, first)),
                                  .itemHeader = nlohmann::json::parse(body.substr(first + 1, second - first - 1)),
                                  .payload = body.substr(second + 1),
                                  .event = {}};
        // The event's line ends the envelope.
        if (envelope.payload.ends_with('\n'))
            envelope.payload.pop_back();
        envelope.event = nlohmann::json::parse(envelope.payload);
        envelopes.push_back(std::move(envelope));
    }
    return envelopes;
}

} // namespace tarnwell::testing
