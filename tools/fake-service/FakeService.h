#pragma once

#include "CategoryList.h"
#include "TokenStateFile.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tarnwell::fakeservice {

// The service's endpoints that the client uses, for one demo account, and the crash reporting intake, plus a control
// interface under /_control/ for tests: script the next replies (or withdraw them), expire the access tokens, read the log of the
// client's requests and the violations among them, and follow the replies it streams. Every request to an endpoint of
// the client is checked against what the client may send (RequestContract); a violation is logged, printed on standard
// error and answered 400, unless the test scripted the reply, which then answers as scripted. Each request of the
// client it answered is printed as one line on standard error (RequestLine), after its violations.
class FakeService {
public:
    static constexpr char demoEmail[] = "demo@tarnwell.test";
    static constexpr char demoPassword[] = "tarnwell-demo";
    static constexpr char clientId[] = "tarnwell-desktop";
    static constexpr char clientSecret[] = "fake-service-secret";
    static constexpr char demoEntityTag[] = "\"demo-list-1\"";

    // Accepts the tokens in `issued`; with a file, keeps every change of the tokens it accepts there too.
    explicit FakeService(std::optional<TokenStateFile> tokenFile = std::nullopt, TokenStateFile::Tokens issued = {})
        : tokenFile_(std::move(tokenFile)), tokens_(std::move(issued)) {}

    void install(httplib::Server& server);

private:
    // A reply given instead of the normal one to the next `times` requests for `path` (any path when empty).
    struct ScriptedReply {
        std::string path;
        int status = 200;
        std::string body;
        int delayMilliseconds = 0;
        std::string location;
        std::map<std::string, std::string> headers;
        // Spaces sent after the body, which a JSON reader skips: a reply of any size that still decodes. Streamed in
        // pieces as the client takes them, never held whole.
        long long padding = 0;
        // Sent in chunks without a Content-Length, so the client learns the size only as the bytes arrive.
        bool chunked = false;
        // The Content-Length declared instead of the true one; once the true bytes are sent the connection closes.
        std::optional<long long> declaredLength;
        // Sent one byte at a time with this pause before each: a reply that never falls silent for long and still
        // takes as long as its length times the pause.
        int trickleMilliseconds = 0;
        // How many requests get this reply: an outage is one reply given many times.
        long long times = 1;
        // The category list the body holds, for a reply to the list's path that the client would accept.
        std::shared_ptr<const CategoryList> list;

        bool streamed() const {
            return padding > 0 || chunked || declaredLength.has_value() || trickleMilliseconds > 0;
        }
    };

    // A streamed reply's progress, written by the thread that sends it and read by the control interface.
    struct Stream {
        std::string path;
        std::atomic<long long> sentBytes{0};
        // Sending ended: all of it was sent, or the client went, or the declared length was not reached.
        std::atomic<bool> stopped{false};
        std::atomic<bool> complete{false};
    };

    using Handler = void (FakeService::*)(const httplib::Request&, httplib::Response&);
    // The ways a request breaks what the client may send; called under the lock.
    using Check = std::function<std::vector<std::string>(const httplib::Request&)>;

    // Checks and logs the request, then answers it with the next scripted reply for its path, or 400 for a violation,
    // or else with `handler`.
    httplib::Server::Handler serve(Handler handler, Check check = {});
    std::optional<ScriptedReply> logAndTakeScripted(const httplib::Request& request,
                                                    const std::vector<std::string>& violations);
    // A category list sent by a scripted reply becomes the list the client may hold, and its entity tag one the
    // client may send back.
    void noteScriptedList(const ScriptedReply& scripted);
    // Sets a scripted reply's body (with its padding) as content that is written piece by piece.
    void stream(const ScriptedReply& scripted, httplib::Response& response);
    void token(const httplib::Request& request, httplib::Response& response);
    void upload(const httplib::Request& request, httplib::Response& response);
    void summary(const httplib::Request& request, httplib::Response& response);
    void approvedList(const httplib::Request& request, httplib::Response& response);
    void unlistedTotals(const httplib::Request& request, httplib::Response& response);
    void envelope(const httplib::Request& request, httplib::Response& response);
    void page(const httplib::Request& request, httplib::Response& response);
    void notFound(const httplib::Request& request, httplib::Response& response);
    void script(const httplib::Request& request, httplib::Response& response);

    bool authorised(const httplib::Request& request);
    void issueTokens(httplib::Response& response);
    // Writes the tokens to the token file, if there is one; called under the lock after each change.
    void saveTokens() const;
    std::string newToken();
    nlohmann::ordered_json summaryFigures() const;

    std::mutex mutex_;
    std::mt19937_64 random_{std::random_device{}()};
    const std::optional<TokenStateFile> tokenFile_;
    // The access and refresh tokens it accepts.
    TokenStateFile::Tokens tokens_;
    // Sessions by id: the client sends a session again with a growing end until an upload succeeds.
    std::map<std::string, nlohmann::json> appSessions_;
    std::map<std::string, nlohmann::json> musicSessions_;
    bool shareUnlistedTime_ = false;
    std::set<std::string> sensitiveCategoryOptIns_;
    std::deque<ScriptedReply> script_;
    // Every streamed reply, oldest first.
    std::vector<std::shared_ptr<Stream>> streams_;
    nlohmann::json requestLog_ = nlohmann::json::array();
    // Oldest first: "method", "path", "violation".
    nlohmann::json violations_ = nlohmann::json::array();
    const CategoryList demoList_ = CategoryList::demo();
    // The last category list sent that the client would accept: the names it may send in clear and may not report.
    CategoryList servedList_ = demoList_;
    // The entity tags the client may send back: the demo list's, which stays the same from run to run (the client
    // keeps it in its cache), and every one a scripted list reply carried.
    std::set<std::string> entityTags_ = {demoEntityTag};
};

} // namespace tarnwell::fakeservice
