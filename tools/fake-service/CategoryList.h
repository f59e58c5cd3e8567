#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

namespace tarnwell::fakeservice {

// A category list as the service sends it, and the two questions the request checks ask of it: is a name listed at
// all, and may the client send it in clear. Entries are keyed by the first 8 bytes of the SHA-256 of the name, in
// lower-case hexadecimal, as the client looks names up. Immutable; used under the service's lock.
class CategoryList {
public:
    enum class Kind { site, app };

    // The demo account's list: ordinary sites with the loopback hosts, a health site and a hidden one; ordinary
    // applications, among them the common terminals, text editors, browsers and file managers of a Linux desktop.
    static CategoryList demo();
    // The list the client reads from `body`; none when the client would refuse the whole body (it then keeps the list
    // it held before).
    static std::optional<CategoryList> parse(const std::string& body);

    // The body as sent.
    const std::string& body() const { return body_; }
    // Whether the list has an entry for `name`, whatever the entry says.
    bool lists(Kind kind, const std::string& name) const;
    // Whether `name` may travel in clear: listed, and either not sensitive or of a category in `optIns`. The slug
    // "hidden" is never opted in, so its entries are always masked.
    bool allows(Kind kind, const std::string& name, const std::set<std::string>& optIns) const;

private:
    struct Entry {
        std::optional<std::string> category;
        bool sensitive = true;
    };

    const std::map<std::string, Entry>& entries(Kind kind) const { return kind == Kind::site ? sites_ : apps_; }

    std::string body_;
    std::map<std::string, Entry> sites_;
    std::map<std::string, Entry> apps_;
};

} // namespace tarnwell::fakeservice
