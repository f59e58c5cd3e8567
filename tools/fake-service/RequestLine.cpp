/*
 * Builds the single stderr line for an answered client request. It starts from method, path and
 * status, then adds a summary read from the JSON body for the upload and token paths only. The
 * body is parsed without exceptions, so a body that is not a JSON object just yields the short
 * line. Every body value and the path go through printable before being appended.
 */
#include "RequestLine.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace tarnwell::fakeservice {

namespace {

using Json = nlohmann::ordered_json;

// `text` with each control character written as \xNN.
std::string printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 upward pass through unchanged, so UTF-8 names stay readable, while a
        // newline becomes "\x0a". The buffer holds four characters plus the terminator.
        if (byte < 0x20 || byte == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

// A member of the body as sent: a string as it is, anything else in its JSON form.
std::string shown(const Json& object, const char* key) {
    // A missing key or a non-object parent gives "(none)". Non-string values are dumped, so null
    // shows as "null" and 42 as "42".
    if (!object.is_object() || !object.contains(key))
        return "(none)";
    const Json& value = object[key];
    return printable(value.is_string() ? value.get<std::string>() : value.dump());
}

// A missing or malformed "desktop_app_attributes" becomes null, which shown turns into "(none)".
std::string appName(const Json& session) {
    return shown(session.is_object() ? session.value("desktop_app_attributes", Json()) : Json(), "app_name");
}

// 1 gives "1 session"; 0 or 2 gives the plural.
std::string counted(size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// "3 sessions: Firefox (github.com, unlisted), Terminal, Unlisted apps; 1 music session: Spotify".
std::string uploadSessions(const Json& body) {
    const Json appSessions = body.value("user_activities", Json::array());
    const Json musicSessions = body.value("music_sessions", Json::array());
    // If either list is not an array the upload gets no summary at all, rather than a partial one.
    if (!appSessions.is_array() || !musicSessions.is_array())
        return {};
    std::string line = counted(appSessions.size(), "session");
    const char* separator = ": ";
    for (const Json& session : appSessions) {
        line += separator + appName(session);
        separator = ", ";
        const Json webSessions = session.is_object() ? session.value("web_sessions_attributes", Json()) : Json();
        // Domains are added in parentheses only when the session has at least one web session.
        if (!webSessions.is_array() || webSessions.empty())
            continue;
        const char* domainSeparator = " (";
        for (const Json& web : webSessions) {
            line += domainSeparator + shown(web.is_object() ? web.value("web_domain_attributes", Json()) : Json(),
                                            "domain");
            domainSeparator = ", ";
        }
        line += ")";
    }
    if (musicSessions.empty())
        return line;
    line += "; " + counted(musicSessions.size(), "music session");
    separator = ": ";
    for (const Json& session : musicSessions) {
        line += separator + appName(session);
        separator = ", ";
    }
    return line;
}

} // namespace

std::string RequestLine::describe(const httplib::Request& request, const httplib::Response& response) {
    std::string line = request.method + " " + printable(request.path) + " " + std::to_string(response.status);
    // Invalid JSON yields a discarded value, which is not an object, so no exception escapes the
    // server thread.
    const Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object())
        return line;
    if (request.path == "/api/v1/user_activities") {
        if (const std::string sessions = uploadSessions(body); !sessions.empty())
            line += ": " + sessions;
    } else if (request.path == "/oauth/token" && body.contains("grant_type")) {
        line += ": " + shown(body, "grant_type") + " grant";
    }
    return line;
}

} // namespace tarnwell::fakeservice
