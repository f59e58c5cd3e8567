/*
 * Checks the JSON upload body that a session batch encodes, and the pieces the body writer emits
 * on their own. A fixture builds app, web and music sessions into a batch backed by settings in a
 * temporary directory. It encodes the batch with an encoding context and a fixed encoding time,
 * then swaps each record's random id for a label, so the expected text can be written out whole.
 * The context's time zone, upload-name filter and privacy choices decide what each test sees:
 * names are masked unless listed, dates are shifted into the zone, and optional members appear
 * only when set. Smaller tests write single app or domain records straight into a writer to pin
 * down masking and string escaping.
 */
#include "sync/approvedlist/HashedName.h"
#include "sync/approvedlist/UploadNameFilter.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/SessionBatch.h"
#include "tracking/records/UploadBodyWriter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;

namespace {

// Every caller passes a time ending in Z, so the result is a UTC instant that the encoder then
// shifts into the context's zone.
QDateTime utc(const char* isoTime) {
    return QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODate);
}

// A category list listing news.example and the Mail application in the open, and private.example only to those
// who opted into "health".
std::shared_ptr<UploadNameFilter> filter(QSet<QString> optIns = {}) {
    // Entries are keyed by the hashed form of each name, so the filter matches a name by its hash
    // rather than its text.
    ApprovedList list;
    list.sites.insert(hashedName("news.example"), {"news", false});
    list.sites.insert(hashedName("private.example"), {"health", true});
    list.apps.insert(hashedName("com.apple.mail"), {"email", false});
    list.apps.insert(hashedName("com.spotify.client"), {"music", false});
    // The opt-ins are moved into the filter. The masking rows show that a site whose entry carries
    // true is let through only when its category is among them.
    return std::make_shared<UploadNameFilter>(list, std::move(optIns));
}

// Owns one batch and the settings it needs, and records a label for every session it adds so that
// encode() can print stable ids.
class BodyFixture {
public:
    BodyFixture() : defaults_(dir_.filePath("settings.ini")), batch_(defaults_, "workstation") {}

    SessionBatch& batch() { return batch_; }

    std::shared_ptr<AppSession> addApp(const QString& name, const QString& identifier, const char* start,
                                       const char* end = nullptr) {
        // A null end leaves the session open; the encoded body then ends it at the encoding time,
        // as the browser's 14:10 end at +3600 shows.
        auto session = std::make_shared<AppSession>(name, identifier, utc(start));
        if (end)
            session->end(utc(end));
        // Sessions come out in the order they are pushed, which is the order the expected arrays
        // are written in.
        batch_.appSessions().push_back(session);
        label(*session, "app");
        return session;
    }

    void addWeb(AppSession& app, const QString& domain, const char* start, const char* end = nullptr) {
        auto session = std::make_shared<WebSession>(domain, utc(start));
        if (end)
            session->end(utc(end));
        // Web sessions hang off their app, not the batch, and are encoded inside that app's
        // web_sessions_attributes array.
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
        // The encoding time is passed in explicitly, so open sessions get a known end and the body
        // is the same on every run.
        QString body = QString::fromUtf8(batch_.encode(context, utc(encodingTime)));
        for (const auto& [id, name] : labels_)
            body.replace(id, name);
        return body;
    }

private:
    // The number counts every record labeled by this fixture, not each kind on its own: the mail
    // app is app-1, the browser app-2, and its two web sessions web-3 and web-4.
    void label(const UserActivityProtocol& record, const char* kind) {
        labels_.emplace_back(record.id().toString(QUuid::WithoutBraces),
                             QStringLiteral("%1-%2").arg(kind).arg(labels_.size() + 1));
    }

    // Declared before the settings and the batch because members are built in declaration order:
    // the constructor hands this directory's path to defaults_, and defaults_ to batch_.
    QTemporaryDir dir_;
    UserDefaults defaults_;
    SessionBatch batch_;
    // Pairs of brace-less id text and label, in creation order.
    std::vector<std::pair<QString, QString>> labels_;
};

// A browser session with a closed and an open web session, after a short stay in Mail.
void addBrowsing(BodyFixture& fixture) {
    // The mail session ends at 13:00Z, the moment the browser session starts, so the two app
    // sessions touch without a gap.
    fixture.addApp("Mail", "com.apple.mail", "2024-03-05T12:50:00Z", "2024-03-05T13:00:00Z");
    auto chrome = fixture.addApp("Google Chrome", "com.google.Chrome", "2024-03-05T13:00:00Z");
    fixture.addWeb(*chrome, "news.example", "2024-03-05T13:00:00Z", "2024-03-05T13:04:30Z");
    // Left open, so its end is filled in from the encoding time, like its browser's.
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
        // With no sessions the body still carries the offset and an empty user_activities array,
        // but no music or privacy members.
        QCOMPARE(fixture.encode({.timeZone = QTimeZone(3600)}, "2024-03-05T13:10:00Z"),
                 R"({"timezone_offset":3600,"user_activities":[]})");
    }

    void browsingMasked() {
        BodyFixture fixture;
        addBrowsing(fixture);
        // At +3600, 12:50Z is written as 13:50. The open web session and its open browser both end
        // at the 13:10Z encoding time, written as 14:10.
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
        // At -18000, 13:00Z is written as 08:00 and the 13:10Z encoding time as 08:10.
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
        // The filter lists the mail app and the news site, and the health opt-in lets the
        // sensitive private site through, so every name is in clear.
        QCOMPARE(fixture.encode({.timeZone = QTimeZone(-18000), .uploadNameFilter = filter({"health"})},
                                "2024-03-05T13:10:00Z"),
                 expected);
    }

    // Music sessions go into their own music_sessions array after user_activities, each with its
    // player masked the same way as an app session.
    void musicSessions() {
        BodyFixture fixture;
        auto spotify =
            fixture.addMusic({"Spotify", "com.spotify.client"}, "2024-03-05T13:00:00Z", "2024-03-05T13:03:00Z");
        // This player is not in the list, so it is masked. Being open, it ends at the 13:10Z
        // encoding time, written as 14:10.
        auto music = fixture.addMusic({"Music", "com.apple.Music"}, "2024-03-05T13:05:00Z");
        const QString expected =
            R"({"timezone_offset":3600,"user_activities":[],"music_sessions":[)"
            R"({"id":"music-1","start_time":"2024-03-05 14:00:00","end_time":"2024-03-05 14:03:00",)"
            R"("desktop_app_attributes":{"app_name":"Spotify","app_identifier":"com.spotify.client"}},)"
            R"({"id":"music-2","start_time":"2024-03-05 14:05:00","end_time":"2024-03-05 14:10:00",)"
            R"("desktop_app_attributes":{"app_name":"Unlisted apps","app_identifier":"unlisted.app"}}]})";
        QCOMPARE(fixture.encode({.timeZone = QTimeZone(3600), .uploadNameFilter = filter()}, "2024-03-05T13:10:00Z"),
                 expected);
        // Encoding marks both music sessions as sent.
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

        // share_unlisted_time is written only when set. The opt-in list is written whenever it is
        // set, even when empty, and both follow user_activities in this order.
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
        // The January session is written at the winter offset, so 17:00Z becomes 12:00, while
        // timezone_offset is the July one, -14400.
        QTest::newRow("named zone") << std::optional(QTimeZone("America/New_York"));
        // No zone means the system zone, which initTestCase set to the same one, so every row
        // expects the same body.
        QTest::newRow("system zone") << std::optional<QTimeZone>();
        // An unknown zone name gives an invalid QTimeZone; the expected body is the system zone's.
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

        // The masked form replaces both the name and the identifier.
        const QString masked = R"({"app_name":"Unlisted apps","app_identifier":"unlisted.app"})";
        // A browser identifier keeps its name even with no filter at all.
        QTest::newRow("browser without a list") << true << "com.apple.Safari" << QStringList() << false
                                                << R"({"app_name":"App","app_identifier":"com.apple.Safari"})";
        QTest::newRow("listed app") << true << "com.apple.mail" << QStringList() << true
                                    << R"({"app_name":"App","app_identifier":"com.apple.mail"})";
        // Without a filter even a listed app is masked; a listing counts only when a filter is
        // present.
        QTest::newRow("listed app without a list") << true << "com.apple.mail" << QStringList() << false << masked;
        QTest::newRow("placeholder identifier") << true << "unknown.bundle.id" << QStringList() << true << masked;
        QTest::newRow("listed site") << false << "news.example" << QStringList() << true
                                     << R"({"domain":"news.example"})";
        // The private site's category is health, so opting into finance does not unlock it.
        QTest::newRow("sensitive site") << false << "private.example" << QStringList{"finance"} << true
                                        << R"({"domain":"unlisted"})";
        QTest::newRow("sensitive site opted in")
            << false << "private.example" << QStringList{"health"} << true << R"({"domain":"private.example"})";
        // A site missing from the list stays masked whatever the opt-ins.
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
        // The opt-in list becomes the set the filter takes.
        if (withList)
            context.uploadNameFilter = filter(QSet<QString>(optIns.begin(), optIns.end()));
        // The writer is fed a single record with an invalid encoding time; take() returns the
        // bytes written, here one JSON object.
        UploadBodyWriter body(context, QDateTime());
        if (isApp)
            DesktopApp{"App", name}.write(body);
        else
            WebDomain{name}.write(body);
        QCOMPARE(QString::fromUtf8(body.take()), expected);
    }

    // Dates are counted in the body's zone across midnight, month and year ends and leap days, before 1970 and at
    // the ends of four-digit years; a part second never rounds up. Start and end fall on one day or on two.
    void dates_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedEnd");

        // Milliseconds are dropped, not rounded: 12:59:59.999Z plus one hour gives 13:59:59.
        QTest::newRow("one day") << 3600 << QByteArray("2024-03-05T12:00:00Z") << QByteArray("2024-03-05T12:59:59.999Z")
                                 << "2024-03-05 13:00:00"
                                 << "2024-03-05 13:59:59";
        QTest::newRow("east, into a leap day")
            << 3600 << QByteArray("2024-02-28T22:59:59Z") << QByteArray("2024-02-28T23:00:00Z") << "2024-02-28 23:59:59"
            << "2024-02-29 00:00:00";
        QTest::newRow("west, back over the new year") << -18000 << QByteArray("2025-01-01T04:59:59Z")
                                                      << QByteArray("2025-01-01T05:00:00Z") << "2024-12-31 23:59:59"
                                                      << "2025-01-01 00:00:00";
        QTest::newRow("1900 has no leap day")
            << 0 << QByteArray("1900-02-28T23:59:59Z") << QByteArray("1900-03-01T00:00:00Z") << "1900-02-28 23:59:59"
            << "1900-03-01 00:00:00";
        QTest::newRow("2000 has one") << 0 << QByteArray("2000-02-28T23:59:59Z") << QByteArray("2000-02-29T00:00:00Z")
                                      << "2000-02-28 23:59:59"
                                      << "2000-02-29 00:00:00";
        // Before the epoch the part second is floored as well: 23:59:59.001 stays 23:59:59 rather
        // than being cut toward the epoch to 1970-01-01 00:00:00.
        QTest::newRow("around 1970, part seconds") << 0 << QByteArray("1969-12-31T23:59:59.001Z")
                                                   << QByteArray("1970-01-01T00:00:00.999Z") << "1969-12-31 23:59:59"
                                                   << "1970-01-01 00:00:00";
        // Both ends of the range still print four year digits, with leading zeros for year 1.
        QTest::newRow("first and last four-digit years")
            << 0 << QByteArray("0001-01-01T00:00:00Z") << QByteArray("9999-12-31T23:59:59Z") << "0001-01-01 00:00:00"
            << "9999-12-31 23:59:59";
    }
    void dates() {
        QFETCH(int, offset);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, end);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedEnd);

        BodyFixture fixture;
        // Both ends are given, so the encoding time cannot move the dates, and a fixed offset has
        // no daylight rule to apply.
        fixture.addApp("Mail", "com.apple.mail", start.constData(), end.constData());
        const QString expected =
            QStringLiteral(
                R"({"timezone_offset":%1,"user_activities":[{"start_time":"%2","end_time":"%3",)"
                R"("web_sessions_attributes":[],"id":"app-1",)"
                R"("desktop_app_attributes":{"app_name":"Unlisted apps","app_identifier":"unlisted.app"}}]})")
                .arg(offset)
                .arg(expectedStart, expectedEnd);
        QCOMPARE(fixture.encode({.timeZone = QTimeZone(offset)}, "2024-03-05T13:10:00Z"), expected);
    }

    // A name goes out as the system spells it: only what JSON must escape is escaped, everything else is its UTF-8.
    void nameText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");

        // A null QString goes out as an empty JSON string, not as null.
        QTest::newRow("empty") << QString() << QByteArray(R"("")");
        QTest::newRow("quote and backslash; slash and space as they are")
            << QStringLiteral("a \"b\\c/ d") << QByteArray("\"a \\\"b\\\\c/ d\"");
        QTest::newRow("short escapes") << QStringLiteral("\b\t\n\f\r") << QByteArray(R"("\b\t\n\f\r")");
        // Control characters with no short escape are written as a six-character escape with
        // lowercase hex digits.
        QTest::newRow("other control characters")
            << QString::fromUtf16(u"\x00\x01\x0b\x1f", 4) << QByteArray(R"("\u0000\u0001\u000b\u001f")");
        // DEL lies above the range JSON must escape, so it goes out as its raw byte.
        QTest::newRow("delete as it is") << QStringLiteral("a\x7f") << QByteArray("\"a\x7f\"");
        QTest::newRow("non-ASCII as UTF-8")
            << QStringLiteral("Café 中 😀") << QByteArray("\"Caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\"");
        QTest::newRow("escapes beside non-ASCII")
            << QStringLiteral("é\t\"\x01") << QByteArray("\"\xc3\xa9\\t\\\"\\u0001\"");
        // A surrogate with no partner cannot be encoded as UTF-8, so it is replaced by a question
        // mark while its neighbours are kept.
        QTest::newRow("lone surrogates as question marks")
            << QString::fromUtf16(u"\xd800x\xdc00", 3) << QByteArray(R"("?x?")");
        // The byte-order mark and a noncharacter are kept and encoded, not stripped.
        QTest::newRow("zero-width no-break space and noncharacter")
            << QString::fromUtf16(u"x\xfeff\xffff", 3) << QByteArray("\"x\xef\xbb\xbf\xef\xbf\xbf\"");
    }
    void nameText() {
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);

        // A browser is always named in clear.
        UploadBodyWriter body({}, QDateTime());
        // An empty context has no filter, and only the app_name text changes between rows.
        DesktopApp{name, "com.google.Chrome"}.write(body);
        QCOMPARE(body.take(), R"({"app_name":)" + expected + R"(,"app_identifier":"com.google.Chrome"})");
    }
};

QTEST_GUILESS_MAIN(UploadBodyTest)
#include "tst_uploadbody.moc"
