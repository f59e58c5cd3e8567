/*
 * Checks one activity upload body against the form the client writes, adding a readable line to
 * the shared Violations for each break rather than stopping at the first. check reads the
 * top-level members and takes the body's opt-ins before any session. It then walks the app
 * sessions with their web sessions, and the music sessions. Every session goes through
 * checkIdAndDates, and its application or domain through checkDesktopApp or checkDomain, which
 * judge names in clear by the category list under the opt-ins taken. Session ids collect in ids_
 * across the whole body, so an instance serves one body only.
 */
#include "UploadBodyContract.h"

#include <chrono>
#include <cstdlib>
#include <regex>

namespace tarnwell::fakeservice {

namespace {

// The applications the client always names in clear: the browsers whose front tab it asks for.
const std::set<std::string> supportedBrowsers = {
    "com.google.Chrome",         "com.google.Chrome.canary", "com.brave.Browser",   "com.operasoftware.Opera",
    "com.operasoftware.OperaGX", "com.microsoft.edgemac",    "com.vivaldi.Vivaldi", "com.apple.Safari",
};

// Labels an array element in violation lines: item("user_activities", 2) gives
// "user_activities[2]", and nested labels build on such labels.
std::string item(const std::string& list, std::size_t index) {
    return list + "[" + std::to_string(index) + "]";
}

// Seconds of a "yyyy-MM-dd HH:mm:ss" wall-clock time counted as if it were UTC; none when the text is not one.
std::optional<long long> wallClockSeconds(const std::string& text) {
    // Compiled once and shared by every call; each field must have exactly its digit count, so a
    // one-digit month or hour fails to match.
    static const std::regex pattern(R"((\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}))");
    std::smatch parts;
    if (!std::regex_match(text, parts, pattern))
        return std::nullopt;
    const auto number = [&parts](int index) { return std::stoi(parts[index].str()); };
    const std::chrono::year_month_day day{std::chrono::year(number(1)), std::chrono::month(unsigned(number(2))),
                                          std::chrono::day(unsigned(number(3)))};
    // The pattern fixes only digit counts: day.ok() turns away days the month lacks, such as a
    // 30th of February, and the range tests turn away hour 24, minute 60 and a leap second 60.
    if (!day.ok() || number(4) > 23 || number(5) > 59 || number(6) > 59)
        return std::nullopt;
    // Days since the epoch times 86400 plus the time of day, so one day and one hour past the
    // epoch give 86400 + 3600 = 90000; no zone is applied, so the result is fit only for comparing
    // two such times.
    return std::chrono::sys_days(day).time_since_epoch().count() * 86400LL + number(4) * 3600 + number(5) * 60 +
           number(6);
}

} // namespace

UploadBodyContract::UploadBodyContract(const CategoryList& list, const std::set<std::string>& optInsHeld,
                                       Violations& violations)
    : list_(list), optIns_(optInsHeld), violations_(violations) {}

void UploadBodyContract::check(const Json& body) {
    violations_.requireMembers(body, "the body",
                               {{"timezone_offset"},
                                {"user_activities"},
                                {"music_sessions", false},
                                {"share_unlisted_time", false},
                                {"sensitive_category_opt_ins", false}});
    if (const auto offset = body.find("timezone_offset"); offset != body.end()) {
        // Any integer, signed or unsigned, passes the type test; the bound is 18 * 3600 = 64800,
        // so -64800 passes and 64801 fails.
        if (!offset->is_number_integer())
            violations_.add("\"timezone_offset\" is not an integer");
        else if (std::abs(offset->get<long long>()) > largestUtcOffset)
            violations_.add("\"timezone_offset\" " + offset->dump() + " is not an offset from UTC in seconds");
    }
    if (const auto share = body.find("share_unlisted_time"); share != body.end() && !share->is_boolean())
        violations_.add("\"share_unlisted_time\" is not a boolean");
    // Must run before the sessions, since checkDesktopApp and checkDomain judge names in clear by
    // optIns_.
    takeOptIns(body);

    if (const auto sessions = body.find("user_activities"); sessions != body.end()) {
        if (!sessions->is_array())
            violations_.add("\"user_activities\" is not an array");
        else
            for (std::size_t index = 0; index < sessions->size(); ++index)
                checkAppSession((*sessions)[index], item("user_activities", index));
    }
    if (const auto sessions = body.find("music_sessions"); sessions != body.end()) {
        if (!sessions->is_array())
            violations_.add("\"music_sessions\" is not an array");
        else if (sessions->empty())
            violations_.add("\"music_sessions\" is an empty array; without music sessions it is left out");
        else
            for (std::size_t index = 0; index < sessions->size(); ++index)
                checkMusicSession((*sessions)[index], item("music_sessions", index));
    }
}

// A missing or non-array member leaves the held opt-ins in force; an array replaces them whole, so
// an empty array leaves none. Entries that are not strings, or are "hidden", are reported and left
// out while the rest are still taken.
void UploadBodyContract::takeOptIns(const Json& body) {
    const auto optIns = body.find("sensitive_category_opt_ins");
    if (optIns == body.end())
        return;
    if (!optIns->is_array()) {
        violations_.add("\"sensitive_category_opt_ins\" is not an array");
        return;
    }
    // Cleared only once the member is known to be an array, so a malformed member cannot wipe the
    // held set.
    optIns_.clear();
    for (const Json& slug : *optIns) {
        if (!slug.is_string())
            violations_.add("\"sensitive_category_opt_ins\" holds " + slug.dump() + ", not a category slug");
        else if (slug == "hidden")
            violations_.add("\"sensitive_category_opt_ins\" holds the reserved slug \"hidden\"");
        else
            optIns_.insert(slug.get<std::string>());
    }
}

void UploadBodyContract::checkAppSession(const Json& session, const std::string& where) {
    if (!session.is_object())
        return violations_.add(where + " is not an object");
    violations_.requireMembers(
        session, where,
        {{"start_time"}, {"end_time"}, {"web_sessions_attributes"}, {"id"}, {"desktop_app_attributes"}});
    // Runs before the web sessions, so the app session's id is already in ids_ and a web session
    // reusing it is reported as a duplicate.
    checkIdAndDates(session, where);
    checkDesktopApp(session, where);

    const auto webSessions = session.find("web_sessions_attributes");
    if (webSessions == session.end())
        return;
    if (!webSessions->is_array())
        return violations_.add(where + ".web_sessions_attributes is not an array");
    const std::string list = where + ".web_sessions_attributes";
    for (std::size_t index = 0; index < webSessions->size(); ++index)
        checkWebSession((*webSessions)[index], item(list, index));
    // The identifier is read raw here, so a masked "unlisted.app" session counts as no browser; an
    // empty web session array passes for any application.
    const auto app = session.find("desktop_app_attributes");
    const bool ofBrowser = app != session.end() && app->is_object() && app->contains("app_identifier") &&
                           (*app)["app_identifier"].is_string() &&
                           supportedBrowsers.contains((*app)["app_identifier"].get<std::string>());
    if (!webSessions->empty() && !ofBrowser)
        violations_.add(where + " has web sessions but is not a supported browser's session");
}

void UploadBodyContract::checkWebSession(const Json& session, const std::string& where) {
    if (!session.is_object())
        return violations_.add(where + " is not an object");
    violations_.requireMembers(session, where, {{"id"}, {"start_time"}, {"end_time"}, {"web_domain_attributes"}});
    checkIdAndDates(session, where);
    checkDomain(session, where);
}

void UploadBodyContract::checkMusicSession(const Json& session, const std::string& where) {
    if (!session.is_object())
        return violations_.add(where + " is not an object");
    violations_.requireMembers(session, where, {{"id"}, {"start_time"}, {"end_time"}, {"desktop_app_attributes"}});
    checkIdAndDates(session, where);
    checkDesktopApp(session, where);
}

// Ids are checked against ids_ across the whole body, app, web and music sessions alike; a missing
// id is left to requireMembers, and string reports a non-string one.
void UploadBodyContract::checkIdAndDates(const Json& session, const std::string& where) {
    static const std::regex lowerCaseUuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    if (const std::optional<std::string> id = violations_.string(session, where, "id")) {
        if (!std::regex_match(*id, lowerCaseUuid))
            violations_.add(where + ".id \"" + *id + "\" is not a lower-case UUID");
        else if (!ids_.insert(*id).second)
            violations_.add(where + ".id \"" + *id + "\" is already the id of another session of the body");
    }

    std::optional<long long> bounds[2];
    const char* names[2] = {"start_time", "end_time"};
    for (int index = 0; index < 2; ++index) {
        const std::optional<std::string> text = violations_.string(session, where, names[index]);
        // Assigns inside the test: bounds keeps the parsed seconds or stays empty, and only a
        // present but unparseable text is reported; a missing time leaves its bound empty with no
        // line here.
        if (text && !(bounds[index] = wallClockSeconds(*text)))
            violations_.add(where + "." + names[index] + " \"" + *text + "\" is not a \"yyyy-MM-dd HH:mm:ss\" time");
    }
    // Compared only when both times parse; equal times pass, so a session of zero length is
    // accepted.
    if (bounds[0] && bounds[1] && *bounds[1] < *bounds[0])
        violations_.add(where + " ends before it starts");
}

// An application is either fully masked, with both placeholders together, or in clear; "Unlisted
// apps" with a real identifier is reported as half masked. A fully masked app skips the list, and
// a supported browser is allowed in clear without consulting it.
void UploadBodyContract::checkDesktopApp(const Json& session, const std::string& where) {
    const auto app = session.find("desktop_app_attributes");
    if (app == session.end())
        return;
    const std::string within = where + ".desktop_app_attributes";
    if (!app->is_object())
        return violations_.add(within + " is not an object");
    violations_.requireMembers(*app, within, {{"app_name"}, {"app_identifier"}});
    const std::optional<std::string> name = violations_.string(*app, within, "app_name");
    const std::optional<std::string> identifier = violations_.string(*app, within, "app_identifier");
    if (!name || !identifier)
        return;
    if (*name == "Unlisted apps" || *identifier == "unlisted.app") {
        if (*name != "Unlisted apps" || *identifier != "unlisted.app")
            violations_.add(within + " masks one of the two names only: \"" + *name + "\", \"" + *identifier + "\"");
        return;
    }
    if (!supportedBrowsers.contains(*identifier) && !list_.allows(CategoryList::Kind::app, *identifier, optIns_))
        violations_.add(within + " names \"" + *identifier +
                        "\" in clear, which the category list does not allow: it is sent as \"Unlisted apps\", "
                        "\"unlisted.app\"");
}

// Domains have one placeholder, "unlisted", which always passes; any other domain must be allowed
// by the list for sites, under the opt-ins this body sent or else those held.
void UploadBodyContract::checkDomain(const Json& session, const std::string& where) {
    const auto attributes = session.find("web_domain_attributes");
    if (attributes == session.end())
        return;
    const std::string within = where + ".web_domain_attributes";
    if (!attributes->is_object())
        return violations_.add(within + " is not an object");
    violations_.requireMembers(*attributes, within, {{"domain"}});
    const std::optional<std::string> domain = violations_.string(*attributes, within, "domain");
    if (domain && *domain != "unlisted" && !list_.allows(CategoryList::Kind::site, *domain, optIns_))
        violations_.add(within + " names \"" + *domain +
                        "\" in clear, which the category list does not allow: it is sent as \"unlisted\"");
}

} // namespace tarnwell::fakeservice
