/*
 * Serves the HTTP endpoints the client expects from the service on a cpp-httplib server, plus a
 * /_control interface that tests use to script replies, expire tokens and read back the request
 * log, contract violations and stream progress. Every client route goes through serve, which runs
 * an optional request check under mutex_, logs the request, and then either answers 400 for
 * violations, calls the member handler, or plays the first matching scripted reply. Scripted
 * replies can be delayed, padded with spaces, chunked, trickled one byte at a time, or declare a
 * length longer than they send, and streams_ records how far each got. The category list last
 * served for /api/v1/approved_list, from the demo list or a scripted 2xx reply, is the one that
 * later upload and unlisted-report checks run against. Tokens issued by /oauth/token gate uploads
 * and summaries, and each change to them is saved through tokenFile_ when one is set.
 */
#include "FakeService.h"

#include "RequestContract.h"
#include "RequestLine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <thread>

namespace tarnwell::fakeservice {

namespace {

using Json = nlohmann::json;

// As a web framework types its JSON replies. cpp-httplib compresses a reply typed exactly "application/json" with
// brotli at its slowest setting: the largest category list then took the stand-in 10 to 30 s to start sending on a
// loaded machine, a silence no real service gives and one the client rightly gives up on. Sent as is, the replies
// start at once and the streams' counts are bytes on the wire.
constexpr char jsonType[] = "application/json; charset=utf-8";

// Sets status and body in one place so every JSON reply carries jsonType and goes out
// uncompressed.
void reply(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), jsonType);
}

// gmtime_r fills a local tm rather than shared static storage, which matters because handlers run
// on several threads at once.
std::string isoNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::ostringstream text;
    text << std::put_time(&utc, "%Y-%m-%dT%H:%M:%SZ");
    return text.str();
}

// Seconds between two "yyyy-MM-dd HH:mm:ss" wall-clock times of the upload body; 0 when either is unreadable.
long long duration(const Json& session) {
    // timegm reads the fields as UTC, so the local time zone never shifts the result; both ends
    // get the same treatment, so the difference is the wall-clock span.
    const auto seconds = [&](const char* key) -> std::optional<long long> {
        const auto value = session.find(key);
        if (value == session.end() || !value->is_string())
            return std::nullopt;
        std::tm time{};
        std::istringstream text(value->get<std::string>());
        text >> std::get_time(&time, "%Y-%m-%d %H:%M:%S");
        // A string that does not match the pattern makes the whole duration 0, not a partial
        // reading.
        if (text.fail())
            return std::nullopt;
        return static_cast<long long>(timegm(&time));
    };
    const auto start = seconds("start_time"), end = seconds("end_time");
    // A reversed or equal pair adds nothing: 10:00:00 to 10:30:00 on one day gives 1800, the
    // reverse gives 0.
    return start && end && *end > *start ? *end - *start : 0;
}

// Stores each session of the list under its id, replacing what an earlier upload sent for it. The body has passed
// the request checks.
void upsert(const Json& body, const char* key, std::map<std::string, Json>& sessions) {
    // A missing list counts as empty; a session whose id was uploaded before replaces the earlier
    // one instead of adding to it.
    for (const Json& session : body.value(key, Json::array()))
        sessions[session["id"].get<std::string>()] = session;
}

} // namespace

void FakeService::install(httplib::Server& server) {
    // Scripted replies queue up in arrival order; serve takes the first one whose path matches.
    server.Post("/_control/replies", [this](const auto& request, auto& response) { script(request, response); });
    // Drops every scripted reply not yet used.
    server.Delete("/_control/replies", [this](const auto&, auto& response) {
        const std::lock_guard lock(mutex_);
        script_.clear();
        reply(response, 200, Json::object());
    });
    server.Post("/_control/expire-tokens", [this](const auto&, auto& response) {
        const std::lock_guard lock(mutex_);
        // Only access tokens are cleared, so the client's next authorised call fails with 401
        // while its refresh token still works.
        tokens_.access.clear();
        saveTokens();
        reply(response, 200, Json::object());
    });
    // Each control read holds mutex_ so it sees the log as a whole and not mid-append.
    server.Get("/_control/requests", [this](const auto&, auto& response) {
        const std::lock_guard lock(mutex_);
        reply(response, 200, requestLog_);
    });
    server.Get("/_control/violations", [this](const auto&, auto& response) {
        const std::lock_guard lock(mutex_);
        reply(response, 200, violations_);
    });
    server.Get("/_control/streams", [this](const auto&, auto& response) {
        const std::lock_guard lock(mutex_);
        Json streams = Json::array();
        // The counters are atomics because the streaming callbacks update them without taking
        // mutex_.
        for (const auto& stream : streams_)
            streams.push_back({{"path", stream->path},
                               {"sent_bytes", stream->sentBytes.load()},
                               {"stopped", stream->stopped.load()},
                               {"complete", stream->complete.load()}});
        reply(response, 200, streams);
    });

    // After the reply went: its status is final. The control interface is the tests', not the client's.
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        // Control requests are left out of the log so that it shows only the client's traffic.
        if (request.path.rfind("/_control/", 0) == 0)
            return;
        // The logger runs after the reply went, so the line shows the final status.
        const std::string line = "fake-service: " + RequestLine::describe(request, response) + "\n";
        // One write per line: lines of requests answered at once do not mix.
        std::fwrite(line.data(), 1, line.size(), stderr);
    });

    // The second argument is the request check that serve runs before the handler or any scripted
    // reply.
    server.Post("/oauth/token", serve(&FakeService::token, &RequestContract::tokenRequest));
    // The check reads servedList_ and sensitiveCategoryOptIns_ at request time, under mutex_, so
    // it judges against the list and opt-ins in force when the upload arrives.
    server.Post("/api/v1/user_activities", serve(&FakeService::upload, [this](const httplib::Request& request) {
                    return RequestContract::upload(request, servedList_, sensitiveCategoryOptIns_);
                }));
    server.Get("/api/v1/user_activities/summary", serve(&FakeService::summary, &RequestContract::summary));
    // entityTags_ holds every ETag a scripted list reply carried, so the check can accept an
    // If-None-Match naming one of them.
    server.Get("/api/v1/approved_list", serve(&FakeService::approvedList, [this](const httplib::Request& request) {
                   return RequestContract::categoryListRequest(request, entityTags_);
               }));
    // Judged against the same served list as uploads.
    server.Post("/api/v1/unlisted_totals", serve(&FakeService::unlistedTotals, [this](const httplib::Request& request) {
                    return RequestContract::unlistedReport(request, servedList_);
                }));
    // The crash and error reporting client's envelopes, of any project; the request log keeps them.
    server.Post(R"(/api/(\d+)/envelope/)", serve(&FakeService::envelope));
    // One pattern covers every page; page's title map has an entry for each of these paths and
    // throws on any other.
    server.Get("/|/hushlet_settings|/suggestions|/users/password/new|/guides/privacy", serve(&FakeService::page));
    // Every other request is logged too, and may be scripted.
    server.Get(".*", serve(&FakeService::notFound));
    server.Post(".*", serve(&FakeService::notFound));
    server.Put(".*", serve(&FakeService::notFound));
    server.Delete(".*", serve(&FakeService::notFound));
}

// Wraps a member handler so that every route shares the same order: check, log, scripted reply,
// normal handler.
httplib::Server::Handler FakeService::serve(Handler handler, Check check) {
    return [this, handler, check](const httplib::Request& request, httplib::Response& response) {
        std::vector<std::string> violations;
        // Checks read state that handlers and scripted list replies change, so they run under
        // mutex_.
        if (check) {
            const std::lock_guard lock(mutex_);
            violations = check(request);
        }
        // Logged even when the request broke the contract, so the log keeps every request the
        // client made.
        const std::optional<ScriptedReply> scripted = logAndTakeScripted(request, violations);
        // A scripted reply takes precedence over the violations: the request still gets its
        // scripted answer and the violations stay in the logs.
        if (!scripted && !violations.empty())
            return reply(response, 400, {{"error", "contract_violation"}, {"violations", violations}});
        if (!scripted)
            return (this->*handler)(request, response);
        // Sleeps without holding mutex_, so a delayed reply does not hold up other requests.
        std::this_thread::sleep_for(std::chrono::milliseconds(scripted->delayMilliseconds));
        response.status = scripted->status;
        if (!scripted->location.empty())
            response.set_header("Location", scripted->location);
        for (const auto& [name, value] : scripted->headers)
            response.set_header(name, value);
        // Padding, chunking, trickling or a declared length call for a streamed body instead of
        // plain content.
        if (scripted->streamed())
            return stream(*scripted, response);
        response.set_content(scripted->body, jsonType);
    };
}

void FakeService::stream(const ScriptedReply& scripted, httplib::Response& response) {
    // Shared because the content providers run after this call returns and must still update the
    // record listed by /_control/streams.
    const auto progress = std::make_shared<Stream>();
    progress->path = scripted.path;
    {
        const std::lock_guard lock(mutex_);
        streams_.push_back(progress);
    }
    // Body followed by padding, e.g. a 10-byte body with padding 5 gives 15 bytes, offsets 10 to
    // 14 being spaces.
    const long long total = static_cast<long long>(scripted.body.size()) + scripted.padding;
    // Writes the next piece of the body and its padding from `offset`; false once the client went.
    const std::chrono::milliseconds trickle(scripted.trickleMilliseconds);
    const auto writePiece = [body = scripted.body, total, progress, trickle](size_t offset, httplib::DataSink& sink) {
        // With a trickle each call sends one byte after sleeping; without one it sends up to 64
        // KiB per call.
        const long long pieceSize = trickle.count() > 0 ? 1 : 64 * 1024;
        std::this_thread::sleep_for(trickle);
        const long long start = static_cast<long long>(offset);
        const long long end = std::min(total, start + pieceSize);
        std::string piece;
        // Once the offset is past the body only padding is left, so the piece starts empty.
        if (start < static_cast<long long>(body.size()))
            piece = body.substr(offset, static_cast<size_t>(end - start));
        // Fills the rest with spaces: body "abc" with padding 2 at offset 0 gives "abc  ".
        piece.resize(static_cast<size_t>(end - start), ' ');
        if (!sink.write(piece.data(), piece.size()))
            return false;
        // Counted only after a successful write, so sentBytes is what actually went out.
        progress->sentBytes += static_cast<long long>(piece.size());
        return true;
    };
    const auto finish = [progress, total](bool success) {
        // Complete only when the provider ended well and every one of the total bytes went out.
        progress->complete = success && progress->sentBytes == total;
        progress->stopped = true;
    };
    if (scripted.chunked) {
        response.set_chunked_content_provider(
            jsonType,
            [total, writePiece](size_t offset, httplib::DataSink& sink) {
                // Ends the chunked stream once all total bytes were written.
                if (static_cast<long long>(offset) >= total) {
                    sink.done();
                    return true;
                }
                return writePiece(offset, sink);
            },
            finish);
        return;
    }
    // The declared length can exceed the bytes sent; without one it is the true total.
    response.set_content_provider(
        static_cast<size_t>(scripted.declaredLength.value_or(total)), jsonType,
        // Past the true bytes of a longer declared length, false closes the connection.
        [total, writePiece](size_t offset, size_t, httplib::DataSink& sink) {
            // False past the true bytes closes the connection short of the declared length.
            return static_cast<long long>(offset) < total && writePiece(offset, sink);
        },
        finish);
}

// Builds the log entry outside the lock, then logs and looks for a scripted reply in one locked
// step, so no other request can take the same scripted reply in between.
std::optional<FakeService::ScriptedReply> FakeService::logAndTakeScripted(const httplib::Request& request,
                                                                          const std::vector<std::string>& violations) {
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers)
        headers[name] = value;
    std::string query;
    // Rebuilt from the parsed parameters, so the logged query is name=value pairs joined by &.
    for (const auto& [name, value] : request.params)
        query += (query.empty() ? "" : "&") + name + "=" + value;

    const std::lock_guard lock(mutex_);
    requestLog_.push_back({{"method", request.method},
                           {"path", request.path},
                           {"query", query},
                           {"headers", headers},
                           {"body", request.body},
                           {"violations", violations}});
    // Each violation is also kept on its own with the request it came from and echoed to stderr.
    for (const std::string& violation : violations) {
        violations_.push_back({{"method", request.method}, {"path", request.path}, {"violation", violation}});
        std::fprintf(stderr, "fake-service: contract violation: %s %s: %s\n", request.method.c_str(),
                     request.path.c_str(), violation.c_str());
    }
    // Flushed so that the violations show in the log right away.
    std::fflush(stderr);
    // The first scripted reply in queue order wins; an empty path matches any request.
    for (auto next = script_.begin(); next != script_.end(); ++next) {
        if (next->path.empty() || next->path == request.path) {
            // Copied before the count drops, since the entry may be erased below.
            ScriptedReply scripted = *next;
            // times defaults to 1, so a scripted reply serves one request; times 3 serves three,
            // and a count of 0 or less still serves once before it goes.
            if (--next->times <= 0)
                script_.erase(next);
            // The log tells which requests met a scripted reply, and which one.
            requestLog_.back()["scripted_status"] = scripted.status;
            // A scripted list reply may change which list the later checks use.
            if (request.path == "/api/v1/approved_list")
                noteScriptedList(scripted);
            return scripted;
        }
    }
    return std::nullopt;
}

// Remembers what a scripted list reply told the client, for checking its later requests.
void FakeService::noteScriptedList(const ScriptedReply& scripted) {
    // Header names are compared without case, so "ETag" and "etag" both count.
    for (const auto& [name, value] : scripted.headers)
        if (std::ranges::equal(name, std::string_view("etag"), {}, [](unsigned char c) { return std::tolower(c); }))
            entityTags_.insert(value);
    // Only a 2xx reply whose body read as a list replaces servedList_; a 304, an error or an
    // unreadable body leaves the earlier list in force.
    if (scripted.status >= 200 && scripted.status <= 299 && scripted.list)
        servedList_ = *scripted.list;
}

void FakeService::page(const httplib::Request& request, httplib::Response& response) {
    static const std::map<std::string, std::string> titles = {
        {"/", "Tarnwell"},
        {"/hushlet_settings", "Hushlet settings"},
        {"/suggestions", "Suggestions"},
        {"/users/password/new", "Reset your password"},
        {"/guides/privacy", "Privacy guide"},
    };
    // at throws on a path not in the map; the route pattern lets only these paths in.
    const std::string& title = titles.at(request.path);
    response.set_content("<!doctype html><html><head><title>" + title + " - Tarnwell</title></head><body><h1>" + title +
                             "</h1><p>This page of the local fake service stands in for the real one.</p>" +
                             "</body></html>",
                         "text/html; charset=utf-8");
}

void FakeService::notFound(const httplib::Request&, httplib::Response& response) {
    reply(response, 404, {{"error", "not_found"}});
}

void FakeService::token(const httplib::Request& request, httplib::Response& response) {
    const Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    // Client credentials are checked before the grant, so a wrong client gets 401 whatever it asks
    // for.
    if (!body.is_object() || body.value("client_id", Json()) != clientId ||
        body.value("client_secret", Json()) != clientSecret)
        return reply(response, 401, {{"error", "invalid_client"}});

    // Everything after this reads or changes tokens_, which other requests share.
    const std::lock_guard lock(mutex_);
    const Json grant = body.value("grant_type", Json());
    // The password grant accepts only the demo account.
    if (grant == "password") {
        if (body.value("email", Json()) != demoEmail || body.value("password", Json()) != demoPassword)
            return reply(response, 400, {{"error", "invalid_grant"}});
        return issueTokens(response);
    }
    // erase returns 0 for a refresh token that is unknown or already used, which both give
    // invalid_grant.
    if (grant == "refresh_token") {
        const Json refreshToken = body.value("refresh_token", Json());
        // Each refresh token is good for one use: the reply rotates both tokens.
        if (!refreshToken.is_string() || tokens_.refresh.erase(refreshToken.get<std::string>()) == 0)
            return reply(response, 400, {{"error", "invalid_grant"}});
        // Every access token issued so far stops working at a refresh, not only the one paired
        // with this refresh token.
        tokens_.access.clear();
        return issueTokens(response);
    }
    // Any other grant, including a missing one, is refused.
    reply(response, 400, {{"error", "unsupported_grant_type"}});
}

// Keeps mutex_ for the whole call, so an upload's session and setting changes show up together in
// the summary it returns.
void FakeService::upload(const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard lock(mutex_);
    if (!authorised(request))
        return reply(response, 401, {{"error", "invalid_token"}});
    const Json body = Json::parse(request.body);
    upsert(body, "user_activities", appSessions_);
    upsert(body, "music_sessions", musicSessions_);
    // Settings the body leaves out keep their earlier values.
    if (const auto share = body.find("share_unlisted_time"); share != body.end())
        shareUnlistedTime_ = share->get<bool>();
    if (const auto optIns = body.find("sensitive_category_opt_ins"); optIns != body.end())
        sensitiveCategoryOptIns_ = optIns->get<std::set<std::string>>();
    // Answers with the summary that already includes this upload.
    reply(response, 200, summaryFigures());
}

void FakeService::summary(const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard lock(mutex_);
    if (!authorised(request))
        return reply(response, 401, {{"error", "invalid_token"}});
    reply(response, 200, summaryFigures());
}

// The ETag goes out on both the 304 and the full reply.
void FakeService::approvedList(const httplib::Request& request, httplib::Response& response) {
    response.set_header("ETag", demoEntityTag);
    // An exact match of the demo tag answers 304 without a body and leaves servedList_ unchanged.
    if (request.get_header_value("If-None-Match") == demoEntityTag) {
        response.status = 304;
        return;
    }
    const std::lock_guard lock(mutex_);
    // Serving the demo list makes it the list the later checks run against, replacing any scripted
    // one.
    servedList_ = demoList_;
    response.set_content(demoList_.body(), jsonType);
}

// Accepts every report that got past the check.
void FakeService::unlistedTotals(const httplib::Request&, httplib::Response& response) {
    // The request checks refused anything that could tie the report to the account; the request log keeps it.
    reply(response, 201, Json::object());
}

// Only the first line is parsed; a body without a newline is taken whole.
void FakeService::envelope(const httplib::Request& request, httplib::Response& response) {
    // The envelope's first line is its header, which names the event.
    const Json header = Json::parse(request.body.substr(0, request.body.find('\n')), nullptr, false);
    // Echoes the header's event_id, or null when the header is not a JSON object.
    reply(response, 200, {{"id", header.is_object() ? header.value("event_id", Json()) : Json()}});
}

// Reads one scripted reply from the control request; any field left out takes the default given
// here.
void FakeService::script(const httplib::Request& request, httplib::Response& response) {
    const Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object())
        return reply(response, 400, {{"error", "expected a JSON object"}});
    // Defaults give a plain 200 with an empty body, sent once at once, matching any path.
    ScriptedReply scripted{
        .path = body.value("path", std::string()),
        .status = body.value("status", 200),
        .body = body.value("body", std::string()),
        .delayMilliseconds = body.value("delay_ms", 0),
        .location = body.value("location", std::string()),
        .headers = body.value("headers", std::map<std::string, std::string>()),
        .padding = body.value("padding", 0LL),
        .chunked = body.value("chunked", false),
        .declaredLength =
            body.contains("declared_length") ? std::optional(body["declared_length"].get<long long>()) : std::nullopt,
        .trickleMilliseconds = body.value("trickle_ms", 0),
        .times = body.value("times", 1LL),
        .list = nullptr,
    };
    // Read here, outside the lock, rather than when served: a large list takes a while, and the client's requests
    // and the control interface wait for the lock meanwhile.
    if (scripted.path == "/api/v1/approved_list")
        if (std::optional<CategoryList> list = CategoryList::parse(scripted.body))
            scripted.list = std::make_shared<const CategoryList>(std::move(*list));
    // Taken only to append, after the slow parse.
    const std::lock_guard lock(mutex_);
    script_.push_back(std::move(scripted));
    reply(response, 200, Json::object());
}

// Callers hold mutex_, as tokens_ is shared; "Bearer abc" is looked up as "abc", and the scheme
// must match exactly, case included.
bool FakeService::authorised(const httplib::Request& request) {
    const std::string header = request.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    return header.rfind(scheme, 0) == 0 && tokens_.access.count(header.substr(scheme.size())) > 0;
}

// Callers hold mutex_; each call adds a new pair and keeps tokens issued earlier valid.
void FakeService::issueTokens(httplib::Response& response) {
    const std::string accessToken = newToken(), refreshToken = newToken();
    tokens_.access.insert(accessToken);
    tokens_.refresh.insert(refreshToken);
    saveTokens();
    reply(response, 200,
          {{"access_token", accessToken},
           {"token_type", "Bearer"},
           {"expires_in", 7200},
           {"refresh_token", refreshToken},
           {"scope", "public"},
           {"created_at", static_cast<long long>(std::time(nullptr))}});
}

// Called under mutex_ after each change to tokens_; without a token file the tokens live only in
// memory.
void FakeService::saveTokens() const {
    if (!tokenFile_)
        return;
    // The service goes on: the tokens hold until it stops, and the next start reads what the file last took.
    if (const std::optional<std::string> error = tokenFile_->save(tokens_))
        std::fprintf(stderr, "fake-service: %s\n", error->c_str());
}

// Two values from random_ in hexadecimal, each padded with zeros to at least 16 digits.
std::string FakeService::newToken() {
    std::ostringstream token;
    token << std::hex << std::setfill('0') << std::setw(16) << random_() << std::setw(16) << random_();
    return token.str();
}

// Callers hold mutex_, as it reads the uploaded sessions and settings.
nlohmann::ordered_json FakeService::summaryFigures() const {
    // A working day already under way, to which every uploaded application session adds its time.
    long long totalTime = 3 * 3600 + 25 * 60;
    // 3 h 25 min is 12300 s; one uploaded session from 10:00:00 to 10:30:00 makes it 14100.
    for (const auto& [id, session] : appSessions_)
        totalTime += duration(session);
    return {
        {"errors", Json::array()},
        {"messages", Json::array()},
        {"total_time", totalTime},
        {"productivity_ratio", 0.68},
        {"last_updated", isoNow()},
        {"active_hushlets_count", 3},
        {"scheduled_hushlets_count", 2},
        {"valid_habit_suggestions_count", 1},
        {"valid_hushlet_suggestions_count", 4},
        {"sensitive_category_opt_ins", sensitiveCategoryOptIns_},
        {"share_unlisted_time", shareUnlistedTime_},
    };
}

} // namespace tarnwell::fakeservice
