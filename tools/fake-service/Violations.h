#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell::fakeservice {

// The ways one request breaks what the client may send, one readable line each, with the checks of headers and JSON
// shapes that every endpoint shares. Header names are compared without regard to case, as HTTP does. Used on one
// server thread at a time.
class Violations {
public:
    using Json = nlohmann::ordered_json;

    // A member of a JSON object as the client writes it; `required` false for one it writes only sometimes.
    struct Member {
        std::string_view name;
        bool required = true;
    };
    // Whether the order of an object's members is part of its form.
    enum class Order { fixed, any };

    void add(std::string violation) { lines_.push_back(std::move(violation)); }
    const std::vector<std::string>& lines() const { return lines_; }

    // The header occurs once, with exactly this value.
    void requireHeader(const httplib::Request& request, const char* name, std::string_view value);
    void forbidHeader(const httplib::Request& request, const char* name);
    // One "Authorization" header: "Bearer " and a token.
    void requireBearerToken(const httplib::Request& request);
    void requireNoBody(const httplib::Request& request);
    void requireNoQuery(const httplib::Request& request);

    // The body as a JSON object, members in their order; none, with the violation added, when it is not one
    // (duplicate member names included).
    std::optional<Json> objectBody(const httplib::Request& request);
    // `object` has only the listed members, each required one present, in the listed order unless `order` is any.
    // `where` names the object in the lines.
    void requireMembers(const Json& object, const std::string& where, std::initializer_list<Member> members,
                        Order order = Order::fixed);
    // The member's value when it is a string, else none with the violation added (a missing member is left to
    // requireMembers).
    std::optional<std::string> string(const Json& object, const std::string& where, const char* name);

private:
    std::vector<std::string> lines_;
};

} // namespace tarnwell::fakeservice
