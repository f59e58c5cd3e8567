#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tarnwell::json {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text);
// A JSON string, or null when there is no text.
Json nullableString(const std::optional<QString>& text);
// Compact form.
QByteArray dump(const Json& json);

// The service's replies are read strictly: each function throws DecodingError naming the key when a key present
// with a non-null value holds another type. A missing or null key is none.
// The key's value, or nullptr when it is missing or null.
const Json* member(const Json& object, const char* key);
QString string(const Json& value, const char* key);
std::optional<QString> optionalString(const Json& object, const char* key);
std::optional<qint64> optionalInteger(const Json& object, const char* key);
// Also throws when the key is missing or null.
qint64 requiredInteger(const Json& object, const char* key);
// Integers are taken as doubles too.
std::optional<double> optionalDouble(const Json& object, const char* key);
std::optional<bool> optionalBool(const Json& object, const char* key);
std::optional<QStringList> optionalStringList(const Json& object, const char* key);

} // namespace tarnwell::json
