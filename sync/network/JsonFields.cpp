/*
 * Reads the service's JSON replies strictly and writes request bodies, using nlohmann's
 * ordered_json. Each reader finds the key through member(), where missing and null mean none. It
 * then checks the JSON type, converts the value, or throws a DecodingError whose message names the
 * key. Text crosses between QString and JSON as UTF-8 in both directions.
 */
#include "sync/network/JsonFields.h"

#include "sync/DecodingError.h"

#include <limits>

namespace tarnwell::json {

namespace {

// For example, "count" holding "abc" gives the message "\"count\" is not an integer but string".
[[noreturn]] void mistyped(const char* key, const char* expected, const Json& value) {
    throw DecodingError(std::string("\"") + key + "\" is not " + expected + " but " + value.type_name());
}

// The overflow check must come first, because is_number_integer() is also true for unsigned
// values. Without it, 9223372036854775808 would wrap in get<qint64>(). A value such as 1.5 fails
// as mistyped.
qint64 integer(const Json& value, const char* key) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        throw DecodingError(std::string("\"") + key + "\" does not fit a 64-bit integer");
    if (!value.is_number_integer())
        mistyped(key, "an integer", value);
    return value.get<qint64>();
}

} // namespace

// The bytes are copied by size, so embedded NUL characters survive.
std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), std::size_t(bytes.size())};
}

Json nullableString(const std::optional<QString>& text) {
    return text ? Json(utf8(*text)) : Json(nullptr);
}

QByteArray dump(const Json& json) {
    const std::string text = json.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A key holding JSON null counts as missing. Optional readers then return none, and
// requiredInteger throws.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

QString string(const Json& value, const char* key) {
    if (!value.is_string())
        mistyped(key, "a string", value);
    const auto& bytes = value.get_ref<const Json::string_t&>();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::optional<QString> optionalString(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value ? std::optional(string(*value, key)) : std::nullopt;
}

std::optional<qint64> optionalInteger(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value ? std::optional(integer(*value, key)) : std::nullopt;
}

qint64 requiredInteger(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value)
        throw DecodingError(std::string("The reply has no \"") + key + "\"");
    return integer(*value, key);
}

// Any number passes the check, and an integer beyond 2^53 may round in the conversion.
std::optional<double> optionalDouble(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        mistyped(key, "a number", *value);
    return value->get<double>();
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        mistyped(key, "a Boolean", *value);
    return value->get<bool>();
}

// An empty array gives an empty list, which differs from none. A non-string element throws with
// the list's key, not its index.
std::optional<QStringList> optionalStringList(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        mistyped(key, "a list", *value);
    QStringList list;
    for (const Json& element : *value)
        list.append(string(element, key));
    return list;
}

} // namespace tarnwell::json
