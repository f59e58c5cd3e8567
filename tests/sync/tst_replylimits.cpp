#include "sync/activity/SessionBatchAPIDispatcher.h"
#include "sync/approvedlist/ApprovedListStore.h"
#include "sync/auth/AccountState.h"
#include "sync/auth/AuthController.h"
#include "sync/auth/RefreshTokenController.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Far beyond every limit: what a hostile server might send.
constexpr qint64 hugeReplyBytes = 200'000'000;
// What the server gets to send beyond the limit before the client's abort reaches it: the socket buffers of both ends
// and what Qt has read ahead. Small beside the replies that must be cut off.
constexpr qint64 sentBeyondTheLimit = 32 * replyLimits::mebibyte;

// Ten minutes of an application that the category list lacks, written as the client writes it.
const QByteArray batch =
    R"({"timezone_offset":3600,"user_activities":[{"start_time":"2024-03-05 10:00:00","end_time":"2024-03-05 10:10:00",)"
    R"("web_sessions_attributes":[],"id":"0b5c9a6e-1f3e-4d7a-9a51-5d8c2b7e0f11",)"
    R"("desktop_app_attributes":{"app_name":"Unlisted apps","app_identifier":"unlisted.app"}}]})";

const std::string tokenReply =
    R"({"access_token":"fresh-access","token_type":"Bearer","expires_in":7200,"refresh_token":"fresh-refresh",)"
    R"("scope":"public","created_at":1709632800})";

// The client of the service as the application builds it, against a fake service of its own.
struct Client {
    FakeServiceProcess service;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.ini"))};
    AccountState account{defaults};
    std::unique_ptr<Configuration> configuration = testConfiguration(service.url().toString());
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<QtURLSession> session = std::make_shared<QtURLSession>();
    std::shared_ptr<RecordingErrorLogger> errorLogger = std::make_shared<RecordingErrorLogger>();
    std::shared_ptr<AuthController> auth =
        std::make_shared<AuthController>(keychain, account, defaults, session, *configuration);
    SessionBatchAPIDispatcher dispatcher{auth, *configuration, systemNow, [] { return QTimeZone::systemTimeZone(); },
                                         errorLogger};
    ApprovedListStore store{{
        .urlSession = std::make_shared<QtURLSession>(URLSessionConfiguration::makeAnonymous()),
        .redirectGuard = CrossHostRedirectGuard::shared(),
        .approvedListURL = configuration->approvedListURL(),
        .now = systemNow,
        .filePath = std::nullopt,
    }};
    FakeUserActivityController tracking;

    QString accessToken() const {
        return QString::fromUtf8(keychain->item(KeychainHelperProtocol::accessTokenItemName).value_or("none"));
    }
    // What the attempt reported, and took from the log.
    QString takeReports() {
        QStringList domains;
        for (const RecordingErrorLogger::Report& report : std::exchange(errorLogger->reports, {}))
            domains.append(report.domain);
        return domains.join(',');
    }
};

QString describe(const APIUploadResult& result) {
    if (const auto* failure = std::get_if<APIFailureReason>(&result))
        return QStringLiteral("failed as %1").arg(failure->reasonCase);
    return QStringLiteral("total time %1").arg(std::get<ApiActivityUploadResponseData>(result).totalTime.value_or(-1));
}

// A kind of reply, through the caller that decodes it: each attempt tells all the caller did with one reply.
struct ReplyKind {
    const char* name;
    std::string path;
    qint64 limit;
    std::string decodableBody;
    std::function<QString(Client&)> attempt;
    // What the attempt tells of the decodable body, with the one request it made.
    QString decoded;
    bool signsInFirst = true;
    // Also sent without a Content-Length, so that the client counts the bytes as they come. The count is the same for
    // every kind; the category list is sent one way only, its body at the limit taking long to decode in a sanitizer
    // build.
    bool alsoChunked = true;
};

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

const ReplyKind replyKinds[] = {
    {
        .name = "category list",
        .path = "/api/v1/approved_list",
        .limit = replyLimits::categoryList,
        .decodableBody = R"({"sites":{"a379a6f6eeafb9a5":{"category":"news","sensitive":false}},"apps":{}})",
        .attempt =
            [](Client& client) {
                QCoro::waitFor(client.store.refreshIfNeeded());
                return QStringLiteral("list held: %1, due again: %2")
                    .arg(yesNo(client.store.current().has_value()), yesNo(!client.store.nextRefreshAt()));
            },
        .decoded = QStringLiteral("list held: yes, due again: no; GET /api/v1/approved_list"),
        .signsInFirst = false,
        .alsoChunked = false,
    },
    {
        .name = "sign-in",
        .path = "/oauth/token",
        .limit = replyLimits::token,
        .decodableBody = tokenReply,
        .attempt =
            [](Client& client) {
                const LogInResult result = QCoro::waitFor(
                    client.auth->logIn(QLatin1String(FakeServiceProcess::demoEmail),
                                       QLatin1String(FakeServiceProcess::demoPassword), client.tracking));
                const auto* failure = std::get_if<AuthenticationError>(&result);
                return QStringLiteral("%1, token %2, tracking started %3 times")
                    .arg(failure ? QString::number(failure->errorCase()) : std::get<QString>(result),
                         client.accessToken())
                    .arg(client.tracking.startTrackingCalls);
            },
        .decoded =
            QStringLiteral("Successfully logged in, token fresh-access, tracking started 1 times; POST /oauth/token"),
        .signsInFirst = false,
    },
    {
        .name = "token refresh",
        .path = "/oauth/token",
        .limit = replyLimits::token,
        .decodableBody = tokenReply,
        .attempt =
            [](Client& client) {
                const RefreshResult result =
                    QCoro::waitFor(RefreshTokenController(client.auth, *client.configuration).refreshToken());
                QString outcome = QStringLiteral("decoding error");
                if (const auto* failure = std::get_if<AuthenticationError>(&result))
                    outcome = QString::number(failure->errorCase());
                else if (const auto* text = std::get_if<QString>(&result))
                    outcome = *text;
                return outcome + QStringLiteral(", token %1").arg(client.accessToken());
            },
        .decoded = QStringLiteral("Successfully refreshed access token, token fresh-access; POST /oauth/token"),
    },
    {
        .name = "activity upload",
        .path = "/api/v1/user_activities",
        .limit = replyLimits::activity,
        .decodableBody = R"({"errors":[],"total_time":60})",
        .attempt =
            [](Client& client) {
                const APIUploadResult result =
                    QCoro::waitFor(client.dispatcher.uploadSessionBatch(batch, client.session));
                return describe(result) + QStringLiteral(", reported: ") + client.takeReports();
            },
        .decoded = QStringLiteral("total time 60, reported: ; POST /api/v1/user_activities"),
    },
    {
        .name = "activity summary",
        .path = "/api/v1/user_activities/summary",
        .limit = replyLimits::activity,
        .decodableBody = R"({"total_time":120})",
        .attempt =
            [](Client& client) {
                const APIUploadResult result = QCoro::waitFor(client.dispatcher.fetchActivitySummary(client.session));
                return describe(result) + QStringLiteral(", reported: ") + client.takeReports();
            },
        .decoded = QStringLiteral("total time 120, reported: ; GET /api/v1/user_activities/summary"),
    },
};

// A reply of `size` bytes in all: the body, then spaces, which a JSON reader skips.
nlohmann::json paddedTo(const std::string& body, qint64 size) {
    return {{"body", body}, {"padding", size - qint64(body.size())}};
}

} // namespace

// Reply bodies against the limits of their kinds, over loopback against tools/fake-service: a body up to its limit
// decodes, a longer one fails as that kind's undecodable reply fails, and the transfer of a huge one is cut off long
// before its end, whether its length is declared or not.
class TestReplyLimits : public QObject {
    Q_OBJECT

private slots:
    void bodyBeyondTheLimitFailsAsAnUndecodableOne_data();
    void bodyBeyondTheLimitFailsAsAnUndecodableOne();
    void hugeReplyIsCutOffEarly_data();
    void hugeReplyIsCutOffEarly();
    void redirectWithAHugeBodyIsStillFollowed();
};

void TestReplyLimits::bodyBeyondTheLimitFailsAsAnUndecodableOne_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("chunked");

    for (int kind = 0; kind < int(std::size(replyKinds)); ++kind) {
        QTest::addRow("%s, Content-Length", replyKinds[kind].name) << kind << false;
        if (replyKinds[kind].alsoChunked)
            QTest::addRow("%s, chunked", replyKinds[kind].name) << kind << true;
    }
}

void TestReplyLimits::bodyBeyondTheLimitFailsAsAnUndecodableOne() {
    QFETCH(int, kind);
    QFETCH(bool, chunked);
    const ReplyKind& reply = replyKinds[kind];
    Client client;
    QVERIFY(client.service.isRunning());
    if (reply.signsInFirst)
        QVERIFY(std::holds_alternative<QString>(
            QCoro::waitFor(client.auth->logIn(QLatin1String(FakeServiceProcess::demoEmail),
                                              QLatin1String(FakeServiceProcess::demoPassword), client.tracking))));
    // The outcome, with every request the attempt made: a failure repeated or answered by a refresh shows there.
    const auto attempt = [&](nlohmann::json scripted) {
        scripted["path"] = reply.path;
        scripted["chunked"] = chunked;
        client.service.scriptReply(scripted);
        const std::size_t before = client.service.requests().size();
        QString outcome = reply.attempt(client);
        const nlohmann::json requests = client.service.requests();
        for (std::size_t i = before; i < requests.size(); ++i)
            outcome += QStringLiteral("; ") + QString::fromStdString(requests[i]["method"].get<std::string>() + " " +
                                                                     requests[i]["path"].get<std::string>());
        return outcome;
    };

    // Cut short, the decodable body is no longer JSON.
    const QString undecodable = attempt({{"body", reply.decodableBody.substr(0, 12)}});
    const QString beyondTheLimit = attempt(paddedTo(reply.decodableBody, reply.limit + 1));
    const QString atTheLimit = attempt(paddedTo(reply.decodableBody, reply.limit));

    QCOMPARE(beyondTheLimit, undecodable);
    QCOMPARE(atTheLimit, reply.decoded);
}

void TestReplyLimits::hugeReplyIsCutOffEarly_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("requestLimit");
    QTest::addColumn<nlohmann::json>("streaming");
    // The limit that applies to the reply.
    QTest::addColumn<qint64>("limit");

    const qint64 list = replyLimits::categoryList, token = replyLimits::token;
    QTest::newRow("category list, Content-Length")
        << 200 << list << nlohmann::json{{"padding", hugeReplyBytes}} << list;
    QTest::newRow("category list, chunked")
        << 200 << list << nlohmann::json{{"padding", hugeReplyBytes}, {"chunked", true}} << list;
    QTest::newRow("token, Content-Length") << 200 << token << nlohmann::json{{"padding", hugeReplyBytes}} << token;
    QTest::newRow("token, chunked") << 200 << token << nlohmann::json{{"padding", hugeReplyBytes}, {"chunked", true}}
                                    << token;
    // An error's body is read no further than the error limit, whatever the request would read of a success.
    QTest::newRow("error on a category list request, chunked")
        << 500 << list << nlohmann::json{{"padding", hugeReplyBytes}, {"chunked", true}} << replyLimits::errorBody;
    // The server sends a few bytes of the length it declares and then closes: only the declared length can tell the
    // reply is too large, and without it the request would end as a connection closed too early.
    QTest::newRow("declared length only")
        << 200 << token << nlohmann::json{{"declared_length", hugeReplyBytes}} << token;
}

void TestReplyLimits::hugeReplyIsCutOffEarly() {
    QFETCH(int, status);
    QFETCH(qint64, requestLimit);
    QFETCH(nlohmann::json, streaming);
    QFETCH(qint64, limit);
    FakeServiceProcess service;
    QVERIFY(service.isRunning());
    nlohmann::json scripted = streaming;
    scripted.update({{"path", "/huge"}, {"status", status}, {"body", R"({"a":1})"}});
    service.scriptReply(scripted);
    QtURLSession session;

    const URLSessionResult result = QCoro::waitFor(session.data(
        URLRequest{.url = service.url(QStringLiteral("/huge")), .httpMethod = "GET", .maximumReplyBytes = requestLimit},
        CrossHostRedirectGuard::shared()));

    QVERIFY2(!result.error, qPrintable(result.error ? result.error->description : QString()));
    QCOMPARE(result.response->statusCode, status);
    QVERIFY(result.bodyTooLarge);
    QVERIFY(result.data.isEmpty());
    // Once the client has gone, the server's next write fails and it stops.
    QTRY_VERIFY_WITH_TIMEOUT(service.streams().at(0)["stopped"].get<bool>(), 30000);
    const nlohmann::json stream = service.streams().at(0);
    QVERIFY(!stream["complete"].get<bool>());
    const qint64 sent = stream["sent_bytes"].get<qint64>();
    QVERIFY2(sent < limit + sentBeyondTheLimit, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
}

void TestReplyLimits::redirectWithAHugeBodyIsStillFollowed() {
    // Nothing reads a redirect's body: cut off, it still sends the request on, as any redirect body would.
    FakeServiceProcess service;
    QVERIFY(service.isRunning());
    service.scriptReply(
        {{"path", "/start"}, {"status", 302}, {"location", "/target"}, {"padding", hugeReplyBytes}, {"chunked", true}});
    service.scriptReply({{"path", "/target"}, {"status", 200}, {"body", R"({"reached":true})"}});
    QtURLSession session;

    const URLSessionResult result =
        QCoro::waitFor(session.data(URLRequest{.url = service.url(QStringLiteral("/start")),
                                               .httpMethod = "GET",
                                               .maximumReplyBytes = replyLimits::categoryList},
                                    CrossHostRedirectGuard::shared()));

    QCOMPARE(result.response->statusCode, 200);
    QVERIFY(!result.bodyTooLarge);
    QCOMPARE(result.data, QByteArray(R"({"reached":true})"));
    QTRY_VERIFY_WITH_TIMEOUT(service.streams().at(0)["stopped"].get<bool>(), 30000);
    QVERIFY(service.streams().at(0)["sent_bytes"].get<qint64>() < replyLimits::errorBody + sentBeyondTheLimit);
}

QTEST_GUILESS_MAIN(TestReplyLimits)
#include "tst_replylimits.moc"
