#pragma once

#include <nlohmann/json.hpp>

namespace tarnwell::testing {

// The member of a JSON object; null when there is no such member (or no object), so that a malformed body fails a
// check instead of the program reading it.
inline const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    static const nlohmann::json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

} // namespace tarnwell::testing
