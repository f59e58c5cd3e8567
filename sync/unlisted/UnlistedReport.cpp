/*
 * Converts a queued report to and from the JSON object the state file keeps. Decoding checks each
 * member before reading it. It throws DecodingError for a missing member, a kind other than app or
 * domain, a non-numeric "seconds", or a "failures" count that is not an integer within int.
 */
#include "sync/unlisted/UnlistedReport.h"

#include "sync/DecodingError.h"
#include "sync/network/JsonFields.h"

#include <limits>

namespace tarnwell {

namespace {

using Json = nlohmann::ordered_json;

const Json& requiredMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        throw DecodingError(std::string("Unlisted report has no \"") + key + "\"");
    return *found;
}

// Unsigned JSON numbers are checked only against int's maximum, and signed ones against both ends.
// For example, 3000000000 is refused. A float such as 2.5 is not an integer and fails too.
bool fitsInt(const Json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max());
    return value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
           value.get<std::int64_t>() <= std::numeric_limits<int>::max();
}

} // namespace

Json UnlistedReport::toJson() const {
    return {{"appOrDomain", json::utf8(appOrDomainText(appOrDomain))},
            {"name", json::utf8(name)},
            {"seconds", seconds},
            {"failures", failures}};
}

UnlistedReport UnlistedReport::fromJson(const Json& json) {
    if (!json.is_object())
        throw DecodingError(std::string("Unlisted report is not an object but ") + json.type_name());
    const auto kind = appOrDomainFromText(json::string(requiredMember(json, "appOrDomain"), "appOrDomain"));
    if (!kind)
        throw DecodingError("Unlisted report \"appOrDomain\" is neither \"app\" nor \"domain\"");
    const Json& seconds = requiredMember(json, "seconds");
    // Any JSON number is accepted here, integer or float; the get<double> call below converts it.
    if (!seconds.is_number())
        throw DecodingError(std::string("Unlisted report \"seconds\" is not a number but ") + seconds.type_name());
    const Json& failures = requiredMember(json, "failures");
    if (!fitsInt(failures))
        throw DecodingError("Unlisted report \"failures\" is not an integer of a usable size");
    // The name is read last, so a missing or mistyped "name" throws only after the other members
    // have passed.
    return {.appOrDomain = *kind,
            .name = json::string(requiredMember(json, "name"), "name"),
            .seconds = seconds.get<double>(),
            .failures = failures.get<int>()};
}

} // namespace tarnwell
