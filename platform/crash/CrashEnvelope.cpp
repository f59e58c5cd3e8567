#include "platform/crash/CrashEnvelope.h"

#include <nlohmann/json.hpp>

namespace tarnwell {

namespace {

using Json = nlohmann::ordered_json;

std::string text(const QString& value) {
    return value.toStdString();
}

std::string timestampText(const QDateTime& time) {
    return text(time.toUTC().toString(Qt::ISODateWithMs));
}

// Texts, integers and booleans keep their JSON type; anything else is written as its text.
Json toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return text(value.toString());
    }
}

Json toJson(const QVariantMap& map) {
    Json object = Json::object();
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        object[text(entry.key())] = toJson(entry.value());
    return object;
}

Json toJson(const Breadcrumb& breadcrumb) {
    return {{"type", text(breadcrumb.type)},
            {"category", text(breadcrumb.category)},
            {"timestamp", timestampText(breadcrumb.timestamp)},
            {"data", toJson(breadcrumb.data)}};
}

Json toJson(const CrashEvent& event) {
    Json json = {{"event_id", text(event.eventId)},
                 {"timestamp", timestampText(event.timestamp)},
                 {"platform", "native"},
                 {"level", "error"},
                 {"environment", text(event.environment)}};
    if (event.release)
        json["release"] = text(*event.release);
    json["exception"] = {
        {"values", Json::array({{{"type", text(event.exceptionType)}, {"value", text(event.exceptionValue)}}})}};
    if (const auto& failed = event.failedRequest) {
        json["request"] = {{"url", text(failed->url)}, {"method", text(failed->method)}};
        json["contexts"] = {{"response", {{"status_code", failed->statusCode}}}};
    }
    json["extra"] = toJson(event.extra);
    Json breadcrumbs = Json::array();
    for (const Breadcrumb& breadcrumb : event.breadcrumbs)
        breadcrumbs.push_back(toJson(breadcrumb));
    json["breadcrumbs"] = {{"values", std::move(breadcrumbs)}};
    return json;
}

QByteArray dumped(const Json& json) {
    // Texts come from QString and are valid UTF-8; replacing keeps a stray byte from ending the report.
    return QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

QByteArray crashEnvelope(const CrashEvent& event, const QString& dsn, const QDateTime& sentAt) {
    const QByteArray payload = dumped(toJson(event));
    const Json header = {{"event_id", text(event.eventId)}, {"dsn", text(dsn)}, {"sent_at", timestampText(sentAt)}};
    const Json itemHeader = {{"type", "event"}, {"length", payload.size()}};
    return dumped(header) + '\n' + dumped(itemHeader) + '\n' + payload + '\n';
}

} // namespace tarnwell
