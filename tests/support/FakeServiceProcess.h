#pragma once

#include <QProcess>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tarnwell::testing {

// How a test starts the fake service, where the defaults do not suit it.
struct FakeServiceOptions {
    // The port to listen on; 0 takes a free one.
    int port = 0;
    // Further arguments, such as "--state" and its file.
    QStringList arguments = {};
    // Keeps the service's standard error for errorOutput() instead of passing it on to the test's.
    bool capturesErrorOutput = false;
};

// tools/fake-service running on a free loopback port for the life of this object, with its control interface. The
// service checks every request the client sends; a violation that the test did not take (takeViolations) fails the
// running test when this object goes. Lives on the test's thread.
class FakeServiceProcess {
public:
    // The demo account the service knows.
    static constexpr char demoEmail[] = "demo@tarnwell.test";
    static constexpr char demoPassword[] = "tarnwell-demo";

    explicit FakeServiceProcess(const FakeServiceOptions& options = FakeServiceOptions());
    ~FakeServiceProcess();

    // False when the service did not start; the tests then fail at once.
    bool isRunning() const { return port_ > 0; }
    QUrl url(const QString& path = {}) const;
    // What the service printed on standard error so far, when the options keep it (else nothing): its violations,
    // one line for each request it answered, and why it did not start. Reads what has arrived: a test that waits for
    // a line lets the event loop run meanwhile.
    QByteArray errorOutput();
    // Waits for a service that did not start to end, and gives its exit status; -1 when it did not end or crashed.
    int exitStatus();

    // The next request for the reply's "path" (any path without one) gets this reply: "status", "body",
    // "delay_ms", "location", "headers" (an object of header names and values); the next "times" requests (default 1)
    // when given. A streamed reply, whose progress
    // streams() shows, has any of: "padding" (that many spaces after the body, never held whole by the service),
    // "chunked" (true: no Content-Length), "declared_length" (the Content-Length sent instead of the true one; the
    // connection closes after the true bytes), "trickle_ms" (the body sent a byte at a time, each after that pause).
    void scriptReply(const nlohmann::json& reply);
    // The scripted replies not yet given are given no more.
    void withdrawScriptedReplies();
    void expireTokens();
    // Every request of the client, oldest first: "method", "path", "query", "headers", "body", "violations", and
    // "scripted_status" where a scripted reply answered it.
    nlohmann::json requests();
    // The violations logged since the last call, oldest first, each "<method> <path>: <what is wrong>". A test that
    // sends a malformed request on purpose takes the violations it expects here and checks them.
    QStringList takeViolations();
    // Every streamed reply so far, oldest first: "path", "sent_bytes" (taken by the connection so far), "stopped"
    // (nothing more will be sent: the end was reached, the client went or the declared length was not met) and
    // "complete" (all of it was sent).
    nlohmann::json streams();

private:
    QByteArray control(const QByteArray& method, const QString& path, const QByteArray& body = {});

    QProcess process_;
    int port_ = 0;
    QByteArray errorOutput_;
    // How many of the service's violations takeViolations has handed out.
    qsizetype violationsTaken_ = 0;
};

} // namespace tarnwell::testing
