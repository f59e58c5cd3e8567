/*
 * Tests the stateless pieces that the unlisted-time reporter is built on: which domain names and
 * bundle identifiers may be reported, finding UUID-shaped labels, rounding seconds to fixed
 * buckets, the report body, turning an HTTP reply into a send outcome, and the JSON form of the
 * reporter's saved state. Most checks are QtTest data-driven pairs, where a *_data slot supplies
 * rows to its test slot. JSON results are parsed and dumped again through nlohmann::json, so
 * comparisons ignore spacing and key order but still see the difference between integers and
 * doubles.
 */
#include "sync/DecodingError.h"
#include "sync/unlisted/ReportableNames.h"
#include "sync/unlisted/UnlistedReportBody.h"
#include "sync/unlisted/UnlistedSendOutcome.h"
#include "sync/unlisted/UnlistedTimeReporterState.h"
#include "tests/support/FakeURLSession.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tarnwell;
using namespace tarnwell::testing;

// These declarations let the two types be used as QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(URLSessionResult)
Q_DECLARE_METATYPE(UnlistedSendOutcome)

namespace {

// With Qt::ISODateWithMs the milliseconds part is optional, and a trailing Z gives a UTC time.
QDateTime utc(const char* isoDate) {
    return QDateTime::fromString(QString::fromLatin1(isoDate), Qt::ISODateWithMs);
}

// nlohmann::json::parse throws on malformed text, so a bad encoding fails the test with an
// exception.
nlohmann::json parsed(const QByteArray& json) {
    return nlohmann::json::parse(json.toStdString());
}

// Keys sorted, so that equal JSON compares equal and a failure shows both texts.
QByteArray canonical(const nlohmann::json& json) {
    return QByteArray::fromStdString(json.dump());
}

} // namespace

// The pure parts of the unlisted-time reporter: which names may be reported, how time is bucketed, what a reply
// means, and the state file's JSON.
class UnlistedNamesTest : public QObject {
    Q_OBJECT

private slots:
    void reportableDomain_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("reportable");

        QTest::newRow("two labels") << "example.org" << true;
        QTest::newRow("several labels") << "news.example.co.uk" << true;
        QTest::newRow("inner hyphens, punycode") << "xn--bcher-kva.de" << true;
        QTest::newRow("reserved word only as a suffix label") << "server.notlocal" << true;
        QTest::newRow("digits with a lettered last label") << "10.0.0.1a" << true;
        QTest::newRow("reserved word alone") << "example" << false;
        QTest::newRow("localhost") << "localhost" << false;
        QTest::newRow("under local") << "printer.local" << false;
        QTest::newRow("under lan") << "nas.lan" << false;
        QTest::newRow("under home.arpa") << "router.home.arpa" << false;
        QTest::newRow("under example") << "shop.example" << false;
        QTest::newRow("dotted numeric address") << "192.168.1.10" << false;
        QTest::newRow("upper-case letter") << "Example.org" << false;
        QTest::newRow("first label begins with a hyphen") << "-shop.org" << false;
        QTest::newRow("label ends with a hyphen") << "shop-.org" << false;
        QTest::newRow("single label") << "org" << false;
        QTest::newRow("two dots in a row") << "shop..org" << false;
        QTest::newRow("trailing dot") << "shop.org." << false;
        QTest::newRow("underscore") << "my_shop.org" << false;
        // A trailing line break must fail, so the check has to match the whole string and not just
        // a prefix.
        QTest::newRow("line break after the name") << "shop.org\n" << false;
        QTest::newRow("empty") << "" << false;
    }
    void reportableDomain() {
        QFETCH(QString, domain);
        QFETCH(bool, reportable);
        QCOMPARE(isReportableDomain(domain), reportable);
    }

    // A bundle identifier needs two or more non-empty dot-separated labels and no spaces. Two
    // placeholder names are refused. A label shaped like a hyphenated UUID, in either letter case,
    // makes the identifier unreportable, while the same hex digits without hyphens pass.
    void reportableBundleIdentifier_data() {
        QTest::addColumn<QString>("bundleIdentifier");
        QTest::addColumn<bool>("reportable");

        QTest::newRow("three labels") << "com.example.Editor_2-beta" << true;
        QTest::newRow("two labels") << "org.gimp" << true;
        QTest::newRow("hex without hyphens is no UUID") << "com.example.123e4567e89b12d3a456426614174000" << true;
        QTest::newRow("single label") << "Safari" << false;
        QTest::newRow("masked placeholder") << "unlisted.app" << false;
        QTest::newRow("missing-identifier placeholder") << "unknown.bundle.id" << false;
        QTest::newRow("UUID label") << "com.example.123e4567-e89b-12d3-a456-426614174000" << false;
        QTest::newRow("upper-case UUID label") << "123E4567-E89B-12D3-A456-426614174000.helper" << false;
        QTest::newRow("space") << "com.example.my app" << false;
        QTest::newRow("empty label") << "com..example" << false;
        QTest::newRow("leading dot") << ".com.example" << false;
    }
    void reportableBundleIdentifier() {
        QFETCH(QString, bundleIdentifier);
        QFETCH(bool, reportable);
        QCOMPARE(isReportableBundleIdentifier(bundleIdentifier), reportable);
    }

    // A UUID counts only when it fills one whole dot-separated piece: empty neighbouring pieces
    // are fine, but braces or a wrong 8-4-4-4-12 grouping are not.
    void uuidComponent_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("contains");

        QTest::newRow("empty") << "" << false;
        QTest::newRow("the whole text") << "123e4567-e89b-12d3-a456-426614174000" << true;
        QTest::newRow("between empty pieces") << "..123e4567-e89b-12d3-a456-426614174000." << true;
        QTest::newRow("in braces") << "{123e4567-e89b-12d3-a456-426614174000}" << false;
        QTest::newRow("one digit short") << "a.123e4567-e89b-12d3-a456-42661417400" << false;
        QTest::newRow("not hexadecimal") << "a.g23e4567-e89b-12d3-a456-426614174000" << false;
        QTest::newRow("groups shifted") << "a.123e456-7e89b-12d3-a456-426614174000" << false;
    }
    void uuidComponent() {
        QFETCH(QString, text);
        QFETCH(bool, contains);
        QCOMPARE(containsUUIDComponent(text), contains);
    }

    // Everything up to the first bucket, including negative values and zero, gives 300, and
    // everything from the 144000 cap upward gives the cap. The boundary between neighbours fits
    // their geometric mean: sqrt(300 × 600) ≈ 424.3, so 424 goes to 300 and 425 to 600, and
    // sqrt(57600 × 144000) ≈ 91074, so 91000 goes to 57600.
    void bucketedSeconds_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("bucket");

        QTest::newRow("negative") << -50.0 << 300;
        QTest::newRow("zero") << 0.0 << 300;
        QTest::newRow("one") << 1.0 << 300;
        QTest::newRow("below the mean of 300 and 600") << 424.0 << 300;
        QTest::newRow("above the mean of 300 and 600") << 425.0 << 600;
        QTest::newRow("1300") << 1300.0 << 1800;
        QTest::newRow("5000") << 5000.0 << 3600;
        QTest::newRow("below the mean of 57600 and 144000") << 91000.0 << 57600;
        QTest::newRow("100000") << 100000.0 << 144000;
        QTest::newRow("the cap") << 144000.0 << 144000;
        QTest::newRow("far above the cap") << 1e9 << 144000;
    }
    void bucketedSeconds() {
        QFETCH(double, seconds);
        QFETCH(int, bucket);
        QCOMPARE(tarnwell::bucketedSeconds(seconds), bucket);
    }

    // The body must have only these three keys, with the bucketed seconds written as a JSON
    // integer; 1800.0 would fail the is_number_integer check.
    void reportBodyHasExactlyItsThreeKeys() {
        const nlohmann::json body = parsed(UnlistedReportBody{AppOrDomain::app, "com.example.Editor", 1800}.encode());
        QCOMPARE(canonical(body),
                 canonical({{"app_or_domain", "app"}, {"name", "com.example.Editor"}, {"seconds", 1800}}));
        QVERIFY(body["seconds"].is_number_integer());
    }

    // Status mapping: 2xx means sent; 400 and 422 mean discard; 429 means rateLimited; 5xx and a
    // transport failure mean retryLater. Every other code, including 199, redirects, other 4xx and
    // 600, means failed.
    void sendOutcome_data() {
        QTest::addColumn<URLSessionResult>("result");
        QTest::addColumn<UnlistedSendOutcome>("outcome");

        for (const int status : {200, 201, 299})
            QTest::addRow("%d", status) << FakeURLSession::http(status) << UnlistedSendOutcome::sent;
        for (const int status : {400, 422})
            QTest::addRow("%d", status) << FakeURLSession::http(status) << UnlistedSendOutcome::discard;
        QTest::newRow("429") << FakeURLSession::http(429) << UnlistedSendOutcome::rateLimited;
        for (const int status : {500, 503, 599})
            QTest::addRow("%d", status) << FakeURLSession::http(status) << UnlistedSendOutcome::retryLater;
        QTest::newRow("no reply") << FakeURLSession::transportFailure() << UnlistedSendOutcome::retryLater;
        for (const int status : {199, 307, 401, 403, 404, 409, 600})
            QTest::addRow("%d", status) << FakeURLSession::http(status) << UnlistedSendOutcome::failed;
        // A response whose statusCode is empty is treated as failed rather than as a transport
        // failure.
        QTest::newRow("reply without a status")
            << URLSessionResult{.data = {}, .response = URLResponse{.url = {}, .statusCode = {}}, .error = {}}
            << UnlistedSendOutcome::failed;
    }
    void sendOutcome() {
        QFETCH(URLSessionResult, result);
        QFETCH(UnlistedSendOutcome, outcome);
        QCOMPARE(unlistedSendOutcome(result), outcome);
    }

    // Dates are encoded as seconds from 2001-01-01T00:00:00Z: one minute and 250 ms after that
    // gives 60.25, and one minute before gives -60. The nextSendAt key is left out when it is
    // empty. Tallies and report seconds are written as doubles (600 appears as 600.0), while
    // failures stays an integer.
    void stateFileForm() {
        const UnlistedTimeReporterState state{
            .periodStart = utc("2001-01-01T00:01:00.250Z"),
            .sites = {{"example.org", 1250.5}},
            .apps = {{"com.example.Editor", 600}},
            .pending = {{AppOrDomain::domain, "shop.example.net", 3600, 2}},
            .nextSendAt = std::nullopt,
            .sharingSince = utc("2000-12-31T23:59:00Z"),
        };
        const nlohmann::json json = parsed(state.encode());
        QCOMPARE(canonical(json), canonical(nlohmann::json::parse(R"({
            "periodStart": 60.25,
            "sites": {"example.org": 1250.5},
            "apps": {"com.example.Editor": 600.0},
            "pending": [{"appOrDomain": "domain", "name": "shop.example.net", "seconds": 3600.0, "failures": 2}],
            "sharingSince": -60.0
        })")));
        // Decoding must reverse encoding exactly, both for a full state and for a default one.
        QCOMPARE(UnlistedTimeReporterState::decode(state.encode()), state);
        QCOMPARE(UnlistedTimeReporterState::decode(UnlistedTimeReporterState{}.encode()), UnlistedTimeReporterState{});
    }

    // An explicit null or an absent date decodes to an empty optional, unknown keys are skipped,
    // and an integer tally is read as a double. nextSendAt 3600 is one hour after the reference
    // date.
    void stateDecodingIsLenientWhereAllowed() {
        const auto state = UnlistedTimeReporterState::decode(R"({
            "periodStart": null, "nextSendAt": 3600, "unknown": [1, 2],
            "sites": {"example.org": 300}, "apps": {}, "pending": []
        })");
        QCOMPARE(state.periodStart, std::nullopt);
        QCOMPARE(state.nextSendAt, utc("2001-01-01T01:00:00Z"));
        QCOMPARE(state.sharingSince, std::nullopt);
        QCOMPARE(state.sites.at("example.org"), 300.0);
    }

    // Rows that must throw: JSON that is not an object, a missing or null sites, apps or pending,
    // tally values or dates that are not numbers, and a date too large to be a date. Each pending
    // entry needs all four keys, its kind must be "app" or "domain", failures must be a whole
    // number that fits an int, seconds must be a number and name must be a string.
    void stateDecodingFailures_data() {
        QTest::addColumn<QByteArray>("json");

        // This helper keeps each row to a name and its raw JSON text.
        const auto row = [](const char* name, const char* json) { QTest::newRow(name) << QByteArray(json); };
        row("not JSON", "{\"sites\":");
        row("not an object", "[]");
        row("no sites", R"({"apps":{},"pending":[]})");
        row("no apps", R"({"sites":{},"pending":[]})");
        row("no pending", R"({"sites":{},"apps":{}})");
        row("null sites", R"({"sites":null,"apps":{},"pending":[]})");
        row("tally value not a number", R"({"sites":{"example.org":"300"},"apps":{},"pending":[]})");
        row("pending not a list", R"({"sites":{},"apps":{},"pending":{}})");
        row("date not a number", R"({"sites":{},"apps":{},"pending":[],"nextSendAt":"soon"})");
        row("date out of range", R"({"sites":{},"apps":{},"pending":[],"sharingSince":1e300})");
        row("report without failures",
            R"({"sites":{},"apps":{},"pending":[{"appOrDomain":"app","name":"a.b","seconds":300}]})");
        row("report of an unknown kind",
            R"({"sites":{},"apps":{},"pending":[{"appOrDomain":"site","name":"a.b","seconds":300,"failures":0}]})");
        row("fractional failures",
            R"({"sites":{},"apps":{},"pending":[{"appOrDomain":"app","name":"a.b","seconds":300,"failures":1.5}]})");
        row("failures beyond an integer",
            R"({"sites":{},"apps":{},"pending":[{"appOrDomain":"app","name":"a.b","seconds":300,"failures":9999999999}]})");
        row("seconds as text",
            R"({"sites":{},"apps":{},"pending":[{"appOrDomain":"app","name":"a.b","seconds":"300","failures":0}]})");
        row("name not a string",
            R"({"sites":{},"apps":{},"pending":[{"appOrDomain":"app","name":7,"seconds":300,"failures":0}]})");
    }
    void stateDecodingFailures() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(DecodingError, UnlistedTimeReporterState::decode(json));
    }
};

QTEST_GUILESS_MAIN(UnlistedNamesTest)
#include "tst_unlistednames.moc"
