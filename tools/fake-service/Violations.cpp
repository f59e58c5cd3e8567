/*
 * Implements the request checks every endpoint shares; each check only appends readable lines
 * through add and leaves the decision to the caller, which reads lines() afterwards. objectBody
 * parses the body while watching member names, requireMembers judges an object's members against a
 * listed form, and string reads one member, reporting a wrong type but leaving a missing member to
 * requireMembers.
 */
#include "Violations.h"

#include <algorithm>
#include <set>

namespace tarnwell::fakeservice {

namespace {

std::string inQuotes(std::string_view text) {
    return '"' + std::string(text) + '"';
}

// Quotes and comma-joins names: a and b give "a", "b".
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + inQuotes(name);
    return text;
}

} // namespace

// Counts first, so a repeated header is reported as repeated rather than judged by one of its
// values.
void Violations::requireHeader(const httplib::Request& request, const char* name, std::string_view value) {
    const std::size_t count = request.get_header_value_count(name);
    if (count == 0)
        return add("header " + inQuotes(name) + " is missing");
    if (count > 1)
        return add("header " + inQuotes(name) + " occurs " + std::to_string(count) + " times");
    const std::string sent = request.get_header_value(name);
    if (sent != value)
        add("header " + inQuotes(name) + " is " + inQuotes(sent) + ", not " + inQuotes(value));
}

void Violations::forbidHeader(const httplib::Request& request, const char* name) {
    if (request.has_header(name))
        add("carries header " + inQuotes(name));
}

// The scheme is compared with its case and the token must be non-empty with no further space:
// "Bearer abc" passes, while "Bearer ", "Bearer a b" and "bearer abc" fail.
void Violations::requireBearerToken(const httplib::Request& request) {
    constexpr std::string_view scheme = "Bearer ";
    const std::size_t count = request.get_header_value_count("Authorization");
    const std::string value = request.get_header_value("Authorization");
    if (count == 0)
        add("header \"Authorization\" is missing");
    else if (count > 1)
        add("header \"Authorization\" occurs " + std::to_string(count) + " times");
    else if (!value.starts_with(scheme) || value.size() == scheme.size() ||
             value.find(' ', scheme.size()) != std::string::npos)
        add("header \"Authorization\" is not \"Bearer \" and a token");
}

void Violations::requireNoBody(const httplib::Request& request) {
    if (!request.body.empty())
        add("has a body");
}

void Violations::requireNoQuery(const httplib::Request& request) {
    if (!request.params.empty())
        add("has a query");
}

std::optional<Violations::Json> Violations::objectBody(const httplib::Request& request) {
    // The parser keeps the last of two members with one name; the callback sees every name as it is read.
    std::vector<std::set<std::string>> names;
    // One set of names per open object, so nested objects keep their own names; value_or keeps the
    // first duplicate found.
    std::optional<std::string> duplicate;
    const Json::parser_callback_t noteNames = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start)
            names.emplace_back();
        else if (event == Json::parse_event_t::object_end)
            names.pop_back();
        else if (event == Json::parse_event_t::key && !names.back().insert(parsed.get<std::string>()).second)
            duplicate = duplicate.value_or(parsed.get<std::string>());
        return true;
    };
    // Without exceptions, malformed text yields a discarded value instead of throwing.
    const Json body = Json::parse(request.body, noteNames, /*allow_exceptions=*/false);
    if (body.is_discarded()) {
        add("body is not JSON");
        return std::nullopt;
    }
    if (!body.is_object()) {
        add("body is not a JSON object");
        return std::nullopt;
    }
    // Checked after the shape, so a body gets at most one line from here.
    if (duplicate) {
        add("body has two members named " + inQuotes(*duplicate));
        return std::nullopt;
    }
    return body;
}

void Violations::requireMembers(const Json& object, const std::string& where, std::initializer_list<Member> members,
                                Order order) {
    // A listed member's index, or members.size() for one not listed.
    const auto rank = [&members](const std::string& name) {
        return std::ranges::find(members, name, &Member::name) - members.begin();
    };
    std::vector<std::string> known;
    // Unexpected members are reported and left out of the order check.
    for (const auto& [name, value] : object.items()) {
        if (rank(name) == std::ssize(members))
            add(where + " has an unexpected member " + inQuotes(name));
        else
            known.push_back(name);
    }
    for (const Member& member : members)
        if (member.required && !object.contains(std::string(member.name)))
            add(where + " lacks " + inQuotes(member.name));
    std::vector<std::string> ordered = known;
    // Object keys are unique, so the kept names have distinct ranks and the sort has one result:
    // listed a, b, c and a body of c, a give known c, a and ordered a, c, which is reported;
    // absent members do not affect order.
    std::ranges::sort(ordered, {}, rank);
    if (order == Order::fixed && ordered != known)
        add(where + " has its members in the order " + joined(known) + " instead of " + joined(ordered));
}

std::optional<std::string> Violations::string(const Json& object, const std::string& where, const char* name) {
    const auto value = object.find(name);
    if (value == object.end())
        return std::nullopt;
    if (!value->is_string()) {
        add(where + "." + name + " is not a string");
        return std::nullopt;
    }
    return value->get<std::string>();
}

} // namespace tarnwell::fakeservice
