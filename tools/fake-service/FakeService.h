#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace tarnwell::fakeservice {

// The service's endpoints that the client uses, for one demo account, and the crash reporting intake, plus a control
// interface under /_control/ for tests: script the next replies, expire the access tokens, read the log of the
// client's requests.
class FakeService {
public:
    static constexpr char demoEmail[] = "demo@tarnwell.test";
    static constexpr char demoPassword[] = "tarnwell-demo";
    static constexpr char clientId[] = "tarnwell-desktop";
    static constexpr char clientSecret[] = "fake-service-secret";

    void install(httplib::Server& server);

private:
    // A reply given instead of the normal one to the next request for `path` (any path when empty).
    struct ScriptedReply {
        std::string path;
        int status = 200;
        std::string body;
        int delayMilliseconds = 0;
        std::string location;
        std::map<std::string, std::string> headers;
    };

    using Handler = void (FakeService::*)(const httplib::Request&, httplib::Response&);

    // Logs the request, then answers it with the next scripted reply for its path or else with `handler`.
    httplib::Server::Handler serve(Handler handler);
    std::optional<ScriptedReply> logAndTakeScripted(const httplib::Request& request);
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
    std::string newToken();
    nlohmann::ordered_json summaryFigures() const;

    std::mutex mutex_;
    std::mt19937_64 random_{std::random_device{}()};
    std::set<std::string> accessTokens_;
    std::set<std::string> refreshTokens_;
    // Sessions by id: the client sends a session again with a growing end until an upload succeeds.
    std::map<std::string, nlohmann::json> appSessions_;
    std::map<std::string, nlohmann::json> musicSessions_;
    bool shareUnlistedTime_ = false;
    std::vector<std::string> sensitiveCategoryOptIns_;
    std::deque<ScriptedReply> script_;
    nlohmann::json requestLog_ = nlohmann::json::array();
};

} // namespace tarnwell::fakeservice
