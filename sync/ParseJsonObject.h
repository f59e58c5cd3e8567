#pragma once

#include "sync/DecodingError.h"

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <string>

namespace tarnwell {

// Parses JSON text whose top level must be an object; anything else throws DecodingError naming `what`.
template <typename Json = nlohmann::json>
Json parseJsonObject(QByteArrayView text, const char* what) {
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const typename Json::parse_error& error) {
        throw DecodingError(error.what());
    }
    if (!json.is_object())
        throw DecodingError(std::string(what) + " is not an object but " + json.type_name());
    return json;
}

} // namespace tarnwell
