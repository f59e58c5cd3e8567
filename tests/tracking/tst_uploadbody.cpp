#include "sync/approvedlist/HashedName.h"
#include "sync/approvedlist/UploadNameFilter.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/SessionBatch.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;

namespace {

QDateTime utc(const char* isoTime) {
    return QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODate);
}

// A category list listing news.example and the Mail application in the open, and private.example only to those
// who opted into "health".
std::shared_ptr<UploadNameFilter> filter(QSet<QString> optIns = {}) {
    ApprovedList list;
    list.sites.insert(hashedName("news.example"), {"news", false});
    list.sites.insert(hashedName("private.example"), {"health", true});
    list.apps.insert(hashedName("com.apple.mail"), {"email", false});
    list.apps.insert(hashedName("com.spotify.client"), {"music", false});
    return std::make_shared<UploadNameFilter>(list, std::move(optIns));
}

class BodyFixture {
public:
    BodyFixture() : defaults_(dir_.filePath("settings.ini")), batch_(defaults_, "workstation") {}

    SessionBatch& batch() { return batch_; }

    std::shared_ptr<AppSession> addApp(const QString& name, const QString& identifier, const char* start,
                                       const char* end = nullptr) {
        auto session = std::make_shared<AppSession>(name, identifier, utc(start));
        if (end)
            session->end(utc(end));
        batch_.appSessions().push_back(session);
        label(*session, "app");
        return session;
    }

    void addWeb(AppSession& app, const QString& domain, const char* start, const char* end = nullptr) {
        auto session = std::make_shared<WebSession>(domain, utc(start));
        if (end)
            session->end(utc(end));
        app.webSessions().push_back(session);
        label(*session, "web");
    }

    std::shared_ptr<MusicSession> addMusic(const DesktopApp& player, const char* start, const char* end = nullptr) {
        auto session = std::make_shared<MusicSession>(player, utc(start));
        if (end)
            session->end(utc(end));
        batch_.musicSessions().push_back(session);
        label(*session, "music");
        return session;
    }

    // The compact body exactly as it is sent, with each random id replaced by a stable label.
    QString encode(const EncodingContext& context, const char* encodingTime) {
        QString body = QString::fromStdString(batch_.toJson(context, utc(encodingTime)).dump());
        for (const auto& [id, name] : labels_)
            body.replace(id, name);
        return body;
    }

private:
    void label(const UserActivityProtocol& record, const char* kind) {
        labels_.emplace_back(record.id().toString(QUuid::WithoutBraces),
                             QStringLiteral("%1-%2").arg(kind).arg(labels_.size() + 1));
    }

    QTemporaryDir dir_;
    UserDefaults defaults_;
    SessionBatch batch_;
    std::vector<std::pair<QString, QString>> labels_;
};

// A browser session with a closed and an open web session, after a short stay in Mail.
void addBrowsing(BodyFixture& fixture) {
    fixture.addApp("Mail", "com.apple.mail", "2024-03-05T12:50:00Z", "2024-03-05T13:00:00Z");
    auto chrome = fixture.addApp("Google Chrome", "com.google.Chrome", "2024-03-05T13:00:00Z");
    fixture.addWeb(*chrome, "news.example", "2024-03-05T13:00:00Z", "2024-03-05T13:04:30Z");
    fixture.addWeb(*chrome, "private.example", "2024-03-05T13:04:30Z");
}

} // namespace

Q_DECLARE_METATYPE(std::optional<ApprovedList::Entry>)

class UploadBodyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The daylight-saving case reads the system zone; everything else names its zone.
        qputenv("TZ", "America/New_York");
    }

    void emptyBatch() {
        BodyFixture fixture;
        QCOMPARE(fixture.encode({.timeZone = QTimeZone(3600)}, "2024-03-05T13:10:00Z"),
                 R"({"timezone_offset":3600,"user_activities":[]})");
    }

    void browsingMasked() {
        BodyFixture fixture;
        addBrowsing(fixture);
        const QString expected =
            R"({"timezone_offset":3600,"user_activities":[)"
            R"({"start_time":"2024-03-05 13:50:00","end_time":"2024-03-05 14:00:00","web_sessions_attributes":[],)"
            R"("id":"app-1","desktop_app_attributes":{"app_name":"Unlisted apps","app_identifier":"unlisted.app"}},)"
            R"({"start_time":"2024-03-05 14:00:00","end_time":"2024-03-05 14:10:00","web_sessions_attributes":[)"
            R"({"id":"web-3","start_time":"2024-03-05 14:00:00","end_time":"2024-03-05 14:04:30",)"
            R"("web_domain_attributes":{"domain":"unlisted"}},)"
            R"({"id":"web-4","start_time":"2024-03-05 14:04:30","end_time":"2024-03-05 14:10:00",)"
            R"("web_domain_attributes":{"domain":"unlisted"}}],)"
            R"("id":"app-2","desktop_app_attributes":{"app_name":"Google Chrome","app_identifier":"com.google.Chrome"}}]})";
        // Without a category list only the browser is named.
        QCOMPARE(fixture.encode({.timeZone = QTimeZone(3600)}, "2024-03-05T13:10:00Z"), expected);
    }

    void browsingInClear() {
        BodyFixture fixture;
        addBrowsing(fixture);
        const QString expected =
            R"({"timezone_offset":-18000,"user_activities":[)"
            R"({"start_time":"2024-03-05 07:50:00","end_time":"2024-03-05 08:00:00","web_sessions_attributes":[],)"
            R"("id":"app-1","desktop_app_attributes":{"app_name":"Mail","app_identifier":"com.apple.mail"}},)"
            R"({"start_time":"2024-03-05 08:00:00","end_time":"2024-03-05 08:10:00","web_sessions_attributes":[)"
            R"({"id":"web-3","start_time":"2024-03-05 08:00:00","end_time":"2024-03-05 08:04:30",)"
            R"("web_domain_attributes":{"domain":"news.example"}},)"
            R"({"id":"web-4","start_time":"2024-03-05 08:04:30","end_time":"2024-03-05 08:10:00",)"
            R"("web_domain_attributes":{"domain":"private.example"}}],)"
            R"("id":"app-2","desktop_app_attributes":{"app_name":"Google Chrome","app_identifier":"com.google.Chrome"}}]})";
        QCOMPARE(fixture.encode({.timeZone = QTimeZone(-18000), .uploadNameFilter = filter({"health"})},
                                "2024-03-05T13:10:00Z"),
                 expected);
    }

    void musicSessions() {
        BodyFixture fixture;
        auto spotify =
            fixture.addMusic({"Spotify", "com.spotify.client"}, "2024-03-05T13:00:00Z", "2024-03-05T13:03:00Z");
        auto music = fixture.addMusic({"Music", "com.apple.Music"}, "2024-03-05T13:05:00Z");
        const QString expected =
            R"({"timezone_offset":3600,"user_activities":[],"music_sessions":[)"
            R"({"id":"music-1","start_time":"2024-03-05 14:00:00","end_time":"2024-03-05 14:03:00",)"
            R"("desktop_app_attributes":{"app_name":"Spotify","app_identifier":"com.spotify.client"}},)"
            R"({"id":"music-2","start_time":"2024-03-05 14:05:00","end_time":"2024-03-05 14:10:00",)"
            R"("desktop_app_attributes":{"app_name":"Unlisted apps","app_identifier":"unlisted.app"}}]})";
        QCOMPARE(fixture.encode({.timeZone = QTimeZone(3600), .uploadNameFilter = filter()}, "2024-03-05T13:10:00Z"),
                 expected);
        QVERIFY(spotify->wasSent() && music->wasSent());

        // Once the last music session has left, the member is gone rather than empty.
        fixture.batch().musicSessions().clear();
        QCOMPARE(fixture.encode({.timeZone = QTimeZone(3600)}, "2024-03-05T13:10:00Z"),
                 R"({"timezone_offset":3600,"user_activities":[]})");
    }

    void privacyEntries_data() {
        QTest::addColumn<std::optional<bool>>("share");
        QTest::addColumn<std::optional<QStringList>>("optIns");
        QTest::addColumn<QString>("expected");

        QTest::newRow("both") << std::optional(false) << std::optional(QStringList{"health", "finance"})
                              << R"({"timezone_offset":0,"user_activities":[],"share_unlisted_time":false,)"
                                 R"("sensitive_category_opt_ins":["health","finance"]})";
        QTest::newRow("empty opt-ins") << std::optional(true) << std::optional(QStringList{})
                                       << R"({"timezone_offset":0,"user_activities":[],"share_unlisted_time":true,)"
                                          R"("sensitive_category_opt_ins":[]})";
        QTest::newRow("opt-ins only") << std::optional<bool>() << std::optional(QStringList{"health"})
                                      << R"({"timezone_offset":0,"user_activities":[],)"
                                         R"("sensitive_category_opt_ins":["health"]})";
    }
    void privacyEntries() {
        QFETCH(std::optional<bool>, share);
        QFETCH(std::optional<QStringList>, optIns);
        QFETCH(QString, expected);

        BodyFixture fixture;
        const EncodingContext context{
            .timeZone = QTimeZone(0), .shareUnlistedTime = share, .sensitiveCategoryOptIns = optIns};
        QCOMPARE(fixture.encode(context, "2024-03-05T13:10:00Z"), expected);
    }

    // The offset is the one in force when encoding; each date is rendered with the offset in force at that date.
    void daylightSavingZone_data() {
        QTest::addColumn<std::optional<QTimeZone>>("zone");
        QTest::newRow("named zone") << std::optional(QTimeZone("America/New_York"));
        QTest::newRow("system zone") << std::optional<QTimeZone>();
        QTest::newRow("invalid zone falls back") << std::optional(QTimeZone("Nowhere/Atlantis"));
    }
    void daylightSavingZone() {
        QFETCH(std::optional<QTimeZone>, zone);

        BodyFixture fixture;
        fixture.addApp("Mail", "com.apple.mail", "2024-01-15T17:00:00Z", "2024-01-15T17:30:00Z");
        const QString expected =
            R"({"timezone_offset":-14400,"user_activities":[)"
            R"({"start_time":"2024-01-15 12:00:00","end_time":"2024-01-15 12:30:00","web_sessions_attributes":[],)"
            R"("id":"app-1","desktop_app_attributes":{"app_name":"Unlisted apps","app_identifier":"unlisted.app"}}]})";
        QCOMPARE(fixture.encode({.timeZone = zone}, "2024-07-01T16:00:00Z"), expected);
    }

    void masking_data() {
        QTest::addColumn<bool>("isApp");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("optIns");
        QTest::addColumn<bool>("withList");
        QTest::addColumn<QString>("expected");

        const QString masked = R"({"app_name":"Unlisted apps","app_identifier":"unlisted.app"})";
        QTest::newRow("browser without a list") << true << "com.apple.Safari" << QStringList() << false
                                                << R"({"app_name":"App","app_identifier":"com.apple.Safari"})";
        QTest::newRow("listed app") << true << "com.apple.mail" << QStringList() << true
                                    << R"({"app_name":"App","app_identifier":"com.apple.mail"})";
        QTest::newRow("listed app without a list") << true << "com.apple.mail" << QStringList() << false << masked;
        QTest::newRow("placeholder identifier") << true << "unknown.bundle.id" << QStringList() << true << masked;
        QTest::newRow("listed site") << false << "news.example" << QStringList() << true
                                     << R"({"domain":"news.example"})";
        QTest::newRow("sensitive site") << false << "private.example" << QStringList{"finance"} << true
                                        << R"({"domain":"unlisted"})";
        QTest::newRow("sensitive site opted in")
            << false << "private.example" << QStringList{"health"} << true << R"({"domain":"private.example"})";
        QTest::newRow("unlisted site") << false << "elsewhere.example" << QStringList{"health"} << true
                                       << R"({"domain":"unlisted"})";
    }
    void masking() {
        QFETCH(bool, isApp);
        QFETCH(QString, name);
        QFETCH(QStringList, optIns);
        QFETCH(bool, withList);
        QFETCH(QString, expected);

        EncodingContext context;
        if (withList)
            context.uploadNameFilter = filter(QSet<QString>(optIns.begin(), optIns.end()));
        const auto json = isApp ? DesktopApp{"App", name}.toJson(context) : WebDomain{name}.toJson(context);
        QCOMPARE(QString::fromStdString(json.dump()), expected);
    }
};

QTEST_GUILESS_MAIN(UploadBodyTest)
#include "tst_uploadbody.moc"
