/*
 * Turns the reporter's kept state into the state file's JSON and back. Dates become seconds
 * relative to a fixed reference date, each tally becomes an object mapping names to seconds, and
 * pending reports use UnlistedReport's own JSON form. Decoding is strict: a missing required key
 * or a wrong type throws DecodingError naming the key, so no partly filled state comes back.
 */
#include "sync/unlisted/UnlistedTimeReporterState.h"

#include "sync/DecodingError.h"
#include "sync/DecodeJsonObject.h"
#include "sync/network/JsonFields.h"

#include <cmath>

namespace tarnwell {

namespace {

using Json = nlohmann::ordered_json;

// 2001-01-01 00:00:00 UTC, the reference date of the file's dates, in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMSecs = 978307200000;
// Far beyond any real date, and far inside what a millisecond count and QDateTime can hold.
constexpr double latestDateSeconds = 1e12;

// Keeps fractions of a second; a date 1500 ms after the reference date gives 1.5.
double secondsSinceReferenceDate(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000;
}

// Returns none when json::member finds no value; a value that is present but not a number throws.
std::optional<QDateTime> date(const Json& object, const char* key) {
    const Json* value = json::member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw DecodingError(std::string("Unlisted-time state \"") + key + "\" is not a number but " +
                            value->type_name());
    const double seconds = value->get<double>();
    // The negated <= also rejects NaN, which fails every comparison, and the bound keeps seconds *
    // 1000 far inside a qint64.
    if (!(std::abs(seconds) <= latestDateSeconds))
        throw DecodingError(std::string("Unlisted-time state \"") + key + "\" is out of range");
    // Rounds to the nearest millisecond; 1.0004 s becomes 1000 ms after the reference date.
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000) + referenceDateMSecs, Qt::UTC);
}

// The type check goes through a member-function pointer such as &Json::is_object, so one helper
// serves both objects and arrays. The returned reference lives as long as object does.
const Json& required(const Json& object, const char* key, bool (Json::*isExpectedType)() const noexcept,
                     const char* expected) {
    const auto found = object.find(key);
    if (found == object.end())
        throw DecodingError(std::string("Unlisted-time state has no \"") + key + "\"");
    if (!((*found).*isExpectedType)())
        throw DecodingError(std::string("Unlisted-time state \"") + key + "\" is not " + expected + " but " +
                            found->type_name());
    return *found;
}

// Every value must be a number. Names are read as UTF-8 through QString::fromStdString.
std::map<QString, double> tally(const Json& object, const char* key) {
    std::map<QString, double> seconds;
    for (const auto& [name, value] : required(object, key, &Json::is_object, "an object").items()) {
        if (!value.is_number())
            throw DecodingError(std::string("Unlisted-time state \"") + key + "\" holds a value that is not a number");
        seconds[QString::fromStdString(name)] = value.get<double>();
    }
    return seconds;
}

// An empty map still writes an empty object, because decode requires "sites" and "apps" to be
// present.
Json tallyJson(const std::map<QString, double>& seconds) {
    Json object = Json::object();
    for (const auto& [name, value] : seconds)
        object[json::utf8(name)] = value;
    return object;
}

} // namespace

// "sites", "apps" and "pending" are always written because decode requires them; the three dates
// are left out when unset.
QByteArray UnlistedTimeReporterState::encode() const {
    Json object = Json::object();
    if (periodStart)
        object["periodStart"] = secondsSinceReferenceDate(*periodStart);
    object["sites"] = tallyJson(sites);
    object["apps"] = tallyJson(apps);
    Json reports = Json::array();
    for (const UnlistedReport& report : pending)
        reports.push_back(report.toJson());
    object["pending"] = std::move(reports);
    if (nextSendAt)
        object["nextSendAt"] = secondsSinceReferenceDate(*nextSendAt);
    if (sharingSince)
        object["sharingSince"] = secondsSinceReferenceDate(*sharingSince);
    return json::dump(object);
}

// Each helper throws on the first malformed key it meets, so the lambda never returns a
// half-decoded state.
UnlistedTimeReporterState UnlistedTimeReporterState::decode(QByteArrayView text) {
    return decodeJsonObject<Json>(text, "Unlisted-time state", [](const Json& object) {
        UnlistedTimeReporterState state;
        state.periodStart = date(object, "periodStart");
        state.sites = tally(object, "sites");
        state.apps = tally(object, "apps");
        // Elements are decoded in file order, so the queue keeps the order it was saved in.
        for (const Json& report : required(object, "pending", &Json::is_array, "a list"))
            state.pending.push_back(UnlistedReport::fromJson(report));
        state.nextSendAt = date(object, "nextSendAt");
        state.sharingSince = date(object, "sharingSince");
        return state;
    });
}

} // namespace tarnwell
