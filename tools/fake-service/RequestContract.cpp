/*
 * Implements the request contract as a set of stateless checks, one per client endpoint, each
 * filling a fresh Violations with every breach it finds and returning its lines. Header and body
 * rules shared by the anonymous endpoints sit in file-local helpers. Upload bodies are handed
 * whole to UploadBodyContract. Checks that depend on the service's state, such as the served
 * category list, the opt-ins held and the entity tags sent, get that state as arguments rather
 * than keeping any of their own.
 */
#include "RequestContract.h"

#include "UploadBodyContract.h"
#include "Violations.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <regex>

namespace tarnwell::fakeservice {

namespace {

using Json = Violations::Json;

// A reported "seconds" must equal one of these values exactly: 900 passes, while 901 or 900.0 is
// reported.
constexpr std::array reportBuckets = {300, 600, 900, 1800, 3600, 7200, 14400, 28800, 57600, 144000};
// What the client writes in place of a name it may not send, or for an application it could not name.
const std::set<std::string> placeholders = {"unlisted", "Unlisted apps", "unlisted.app", "Unknown App",
                                            "unknown.bundle.id"};

// The headers of the client's anonymous network session, and none that would tie the request to the account.
void requireAnonymous(const httplib::Request& request, Violations& violations) {
    violations.forbidHeader(request, "Authorization");
    violations.forbidHeader(request, "Cookie");
    violations.requireHeader(request, "User-Agent", "Tarnwell");
    violations.requireHeader(request, "Accept-Language", "en");
}

// An absent member passes here, because absence is reported by requireMembers. The message is
// built by prefixing a quote, so "email" gives "\"email\" is neither a string nor null".
void requireStringOrNull(const Json& body, const char* name, Violations& violations) {
    const auto value = body.find(name);
    if (value != body.end() && !value->is_string() && !value->is_null())
        violations.add(std::string(name).insert(0, 1, '"') + "\" is neither a string nor null");
}

} // namespace

RequestContract::Lines RequestContract::tokenRequest(const httplib::Request& request) {
    Violations violations;
    violations.requireHeader(request, "Content-Type", "application/json");
    if (const std::optional<Json> body = violations.objectBody(request)) {
        // A missing "grant_type" reads as JSON null. It then falls to the last branch and is
        // reported as "null".
        const Json grant = body->value("grant_type", Json());
        if (grant == "password") {
            violations.requireMembers(*body, "the body",
                                      {{"email"}, {"password"}, {"client_id"}, {"client_secret"}, {"grant_type"}});
            requireStringOrNull(*body, "email", violations);
            requireStringOrNull(*body, "password", violations);
        } else if (grant == "refresh_token") {
            violations.requireMembers(*body, "the body",
                                      {{"refresh_token"}, {"client_id"}, {"client_secret"}, {"grant_type"}});
            requireStringOrNull(*body, "refresh_token", violations);
        } else {
            violations.add("\"grant_type\" is " + grant.dump() + ", neither \"password\" nor \"refresh_token\"");
        }
        // These run whatever the grant, so an unknown grant still has its client fields checked.
        violations.string(*body, "the body", "client_id");
        violations.string(*body, "the body", "client_secret");
    }
    return violations.lines();
}

RequestContract::Lines RequestContract::upload(const httplib::Request& request, const CategoryList& list,
                                               const std::set<std::string>& optInsHeld) {
    Violations violations;
    violations.requireBearerToken(request);
    violations.requireHeader(request, "Content-Type", "application/json");
    violations.requireNoQuery(request);
    if (const std::optional<Json> body = violations.objectBody(request))
        UploadBodyContract(list, optInsHeld, violations).check(*body);
    return violations.lines();
}

RequestContract::Lines RequestContract::summary(const httplib::Request& request) {
    // Read from the request line as sent: the parsed parameters fold repeated items and decode escapes.
    static const std::regex oneOffset("timezone_offset=(-?(0|[1-9][0-9]{0,4}))");
    Violations violations;
    violations.requireBearerToken(request);
    violations.forbidHeader(request, "Content-Type");
    violations.requireNoBody(request);
    const std::size_t mark = request.target.find('?');
    const std::string query = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
    std::smatch offset;
    // std::stoi runs only after a successful match, thanks to short-circuiting. An offset such as
    // "-3600" then fails only if its magnitude exceeds largestUtcOffset.
    if (!std::regex_match(query, offset, oneOffset) ||
        std::abs(std::stoi(offset[1].str())) > UploadBodyContract::largestUtcOffset)
        violations.add("query \"" + query +
                       "\" is not the one item \"timezone_offset\" with the offset from UTC in seconds");
    return violations.lines();
}

RequestContract::Lines RequestContract::categoryListRequest(const httplib::Request& request,
                                                            const std::set<std::string>& entityTags) {
    Violations violations;
    requireAnonymous(request, violations);
    violations.requireNoQuery(request);
    violations.requireNoBody(request);
    // No header, or an empty one, is a plain unconditional request and passes. A tag passes only
    // if it is one the service handed out, such as the demo list's.
    if (request.get_header_value_count("If-None-Match") > 1)
        violations.add("header \"If-None-Match\" occurs more than once");
    else if (const std::string tag = request.get_header_value("If-None-Match");
             !tag.empty() && !entityTags.contains(tag))
        violations.add("header \"If-None-Match\" is \"" + tag + "\", which is no entity tag the service sent");
    return violations.lines();
}

RequestContract::Lines RequestContract::unlistedReport(const httplib::Request& request, const CategoryList& list) {
    Violations violations;
    violations.requireHeader(request, "Content-Type", "application/json");
    requireAnonymous(request, violations);
    violations.requireNoQuery(request);
    const std::optional<Json> body = violations.objectBody(request);
    if (!body)
        return violations.lines();
    violations.requireMembers(*body, "the body", {{"app_or_domain"}, {"name"}, {"seconds"}}, Violations::Order::any);

    const std::optional<std::string> kind = violations.string(*body, "the body", "app_or_domain");
    if (kind && *kind != "app" && *kind != "domain")
        violations.add("\"app_or_domain\" is \"" + *kind + "\", neither \"app\" nor \"domain\"");
    if (const std::optional<std::string> name = violations.string(*body, "the body", "name")) {
        // A missing or invalid kind leaves listKind at site. The list lookup below only runs for
        // "app" or "domain", because an optional without a value compares unequal to both.
        const auto listKind = kind == "app" ? CategoryList::Kind::app : CategoryList::Kind::site;
        if (name->empty() || placeholders.contains(*name))
            violations.add("\"name\" \"" + *name + "\" is no application or domain");
        else if ((kind == "app" || kind == "domain") && list.lists(listKind, *name))
            violations.add("\"name\" \"" + *name + "\" is listed in the category list");
    }
    if (const auto seconds = body->find("seconds"); seconds != body->end()) {
        // The integer test comes before get<long long>, so a string or fractional value is
        // reported rather than converted.
        if (!seconds->is_number_integer() ||
            std::ranges::find(reportBuckets, seconds->get<long long>()) == reportBuckets.end())
            violations.add("\"seconds\" is " + seconds->dump() + ", not one of the report buckets");
    }
    return violations.lines();
}

} // namespace tarnwell::fakeservice
