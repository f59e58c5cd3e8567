/*
 * Tests Configuration, which takes its values from a dictionary obtained through a supplied source
 * function and calls a supplied stop handler when a value is missing or malformed. Every test
 * passes throwingStop, so a fatal stop becomes a FatalStopped exception whose message
 * fatalMessageOf returns instead of ending the process. One table pairs each accessor with the key
 * it depends on and its value in completeDictionary. That table drives the missing-key checks, the
 * trailing-slash checks, the caching check and the check of the built Info.json. Further tests
 * cover the rule for number text, independence from the process locale, joining paths onto the
 * root, fetching once and keeping values, retrying after a failed read, concurrent first reads,
 * and readInfoFile.
 */
#include "tracking/configuration/ApplicationId.h"
#include "tracking/configuration/Configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

using namespace tarnwell;

using Read = std::function<QVariant(const Configuration&)>;
// Read has to be registered so that QTest can use it as a column type in
// accessorsReadTheirKeys_data.
Q_DECLARE_METATYPE(Read)

namespace {

// Thrown by the tests' fatal stop, so that a test can see the message instead of the process ending.
struct FatalStopped {
    QString message;
};

// Throwing unwinds out of the accessor, so nothing inside Configuration runs past the stop.
void throwingStop(const QString& message) {
    throw FatalStopped{message};
}

// The message of the fatal stop that the read ends with, or a null string when it ends normally.
QString fatalMessageOf(const std::function<void()>& read) {
    // Only FatalStopped is caught. Any other exception escapes to the test.
    try {
        read();
    } catch (const FatalStopped& stopped) {
        return stopped.message;
    }
    return {};
}

Configuration::DictionarySource sourceOf(const nlohmann::json& dictionary) {
    // The lambda holds its own copy of the dictionary, so every fetch returns the same content.
    return [dictionary] { return std::optional<nlohmann::json>(dictionary); };
}

// Every key, each with a value of its own, so that an accessor reading the wrong key shows.
nlohmann::json completeDictionary() {
    // The numbers differ from one key to the next and one of them is fractional, so a swapped key
    // or a truncation changes a result.
    return {
        {"ROOT_URL", "https://svc.example/base"},
        {"API_CLIENT_ID", "client-id"},
        {"API_CLIENT_SECRET", "client-secret"},
        {"ENVIRONMENT", "Staging"},
        {"SENTRY_DSN", "https://key@errors.example/7"},
        {"IDLE_POLLING_INTERVAL", "1"},
        {"MIN_IDLE_TIME", "2"},
        {"SECONDS_WEB_POLLING_INTERVAL", "3"},
        {"SECONDS_BETWEEN_API_SENDS", "4"},
        {"SECONDS_MIN_APP_SESSION", "5"},
        {"SECONDS_MIN_MUSIC_SESSION", "6"},
        {"SECONDS_MIN_WEB_SESSION", "7"},
        {"SECONDS_UNLISTED_TALLY_PERIOD", "8"},
        {"SECONDS_MIN_BETWEEN_UNLISTED_REPORTS", "9.5"},
        {"SECONDS_MAX_BETWEEN_UNLISTED_REPORTS", "10"},
    };
}

// URLs are compared as text produced by QUrl::toString.
QVariant text(const QUrl& url) {
    return url.toString();
}

// The key is the one whose removal must stop the accessor. Derived URLs list ROOT_URL because they
// are built from the root.
struct Accessor {
    const char* name;
    const char* key;
    Read read;
    QVariant valueInCompleteDictionary;
};

const std::vector<Accessor>& accessors() {
    // A function-local static, built on the first call. Number accessors expect doubles. The
    // derived URL entries expect the root joined with their own paths.
    static const std::vector<Accessor> all = {
        {"rootURL", "ROOT_URL", [](const Configuration& c) { return text(c.rootURL()); },
         QStringLiteral("https://svc.example/base")},
        {"apiClientID", "API_CLIENT_ID", [](const Configuration& c) { return QVariant(c.apiClientID()); },
         QStringLiteral("client-id")},
        {"apiClientSecret", "API_CLIENT_SECRET", [](const Configuration& c) { return QVariant(c.apiClientSecret()); },
         QStringLiteral("client-secret")},
        {"environment", "ENVIRONMENT", [](const Configuration& c) { return QVariant(c.environment()); },
         QStringLiteral("Staging")},
        {"crashReportingDSN", "SENTRY_DSN", [](const Configuration& c) { return QVariant(c.crashReportingDSN()); },
         QStringLiteral("https://key@errors.example/7")},
        {"idlePollingInterval", "IDLE_POLLING_INTERVAL",
         [](const Configuration& c) { return QVariant(c.idlePollingInterval()); }, 1.0},
        {"minIdleTime", "MIN_IDLE_TIME", [](const Configuration& c) { return QVariant(c.minIdleTime()); }, 2.0},
        {"webPollingInterval", "SECONDS_WEB_POLLING_INTERVAL",
         [](const Configuration& c) { return QVariant(c.webPollingInterval()); }, 3.0},
        {"secondsBetweenAPISends", "SECONDS_BETWEEN_API_SENDS",
         [](const Configuration& c) { return QVariant(c.secondsBetweenAPISends()); }, 4.0},
        {"minAppSessionSeconds", "SECONDS_MIN_APP_SESSION",
         [](const Configuration& c) { return QVariant(c.minAppSessionSeconds()); }, 5.0},
        {"minMusicSessionSeconds", "SECONDS_MIN_MUSIC_SESSION",
         [](const Configuration& c) { return QVariant(c.minMusicSessionSeconds()); }, 6.0},
        {"minWebSessionSeconds", "SECONDS_MIN_WEB_SESSION",
         [](const Configuration& c) { return QVariant(c.minWebSessionSeconds()); }, 7.0},
        {"unlistedTallyPeriod", "SECONDS_UNLISTED_TALLY_PERIOD",
         [](const Configuration& c) { return QVariant(c.unlistedTallyPeriod()); }, 8.0},
        {"minSecondsBetweenUnlistedReports", "SECONDS_MIN_BETWEEN_UNLISTED_REPORTS",
         [](const Configuration& c) { return QVariant(c.minSecondsBetweenUnlistedReports()); }, 9.5},
        {"maxSecondsBetweenUnlistedReports", "SECONDS_MAX_BETWEEN_UNLISTED_REPORTS",
         [](const Configuration& c) { return QVariant(c.maxSecondsBetweenUnlistedReports()); }, 10.0},
        {"hushletSettingsURL", "ROOT_URL", [](const Configuration& c) { return text(c.hushletSettingsURL()); },
         QStringLiteral("https://svc.example/base/hushlet_settings")},
        {"suggestionsURL", "ROOT_URL", [](const Configuration& c) { return text(c.suggestionsURL()); },
         QStringLiteral("https://svc.example/base/suggestions")},
        {"tokenURL", "ROOT_URL", [](const Configuration& c) { return text(c.tokenURL()); },
         QStringLiteral("https://svc.example/base/oauth/token")},
        {"forgotPasswordURL", "ROOT_URL", [](const Configuration& c) { return text(c.forgotPasswordURL()); },
         QStringLiteral("https://svc.example/base/users/password/new")},
        {"privacyGuideURL", "ROOT_URL", [](const Configuration& c) { return text(c.privacyGuideURL()); },
         QStringLiteral("https://svc.example/base/guides/privacy#privacy-settings")},
        {"userActivitiesURL", "ROOT_URL", [](const Configuration& c) { return text(c.userActivitiesURL()); },
         QStringLiteral("https://svc.example/base/api/v1/user_activities")},
        {"userActivitiesSummaryURL", "ROOT_URL",
         [](const Configuration& c) { return text(c.userActivitiesSummaryURL()); },
         QStringLiteral("https://svc.example/base/api/v1/user_activities/summary")},
        {"approvedListURL", "ROOT_URL", [](const Configuration& c) { return text(c.approvedListURL()); },
         QStringLiteral("https://svc.example/base/api/v1/approved_list")},
        {"unlistedTotalsURL", "ROOT_URL", [](const Configuration& c) { return text(c.unlistedTotalsURL()); },
         QStringLiteral("https://svc.example/base/api/v1/unlisted_totals")},
    };
    return all;
}

// The lookup is linear by name. An unknown name ends the whole run through qFatal instead of
// failing one row.
const Read& readOf(const char* name) {
    for (const Accessor& accessor : accessors())
        if (qstrcmp(accessor.name, name) == 0)
            return accessor.read;
    qFatal("no accessor %s", name);
}

// Puts LC_NUMERIC of the process in a locale whose decimal separator is a comma for its lifetime: an installed
// German locale, or else one compiled with localedef into a temporary directory.
class CommaDecimalLocale {
public:
    // The name is copied at once because the string setlocale returns may be overwritten by later
    // setlocale calls.
    CommaDecimalLocale() : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
            compileAndUse();
    }
    // Restores the numeric locale that was in effect before construction.
    ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, previous_.constData()); }

    // Checks the actual effect, since both ways of switching can fail quietly.
    // numberIgnoresProcessLocale skips itself when this is false.
    bool active() const { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

private:
    // Writes a numeric-only locale source, compiles it with localedef into the temporary
    // directory, and loads it by name through LOCPATH. Any failure returns quietly and leaves the
    // earlier locale in place.
    void compileAndUse() {
        QFile source(directory_.filePath(QStringLiteral("comma.src")));
        if (!source.open(QIODevice::WriteOnly))
            return;
        source.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n");
        source.close();
        QProcess localedef;
        localedef.setStandardErrorFile(QProcess::nullDevice());
        localedef.setStandardOutputFile(QProcess::nullDevice());
        // -c: the source defines only the numeric category; the warnings about the others are expected.
        localedef.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), source.fileName(),
                                                      directory_.filePath(QStringLiteral("comma"))});
        // This is false when localedef cannot start or does not finish in time. Its exit code is
        // not checked; a failed compile only makes the setlocale below fail.
        if (!localedef.waitForFinished())
            return;
        // LOCPATH is changed only around the setlocale call and then restored, where a null value
        // means the variable was unset, not empty.
        const QByteArray previousLocPath = qgetenv("LOCPATH");
        qputenv("LOCPATH", QFile::encodeName(directory_.path()));
        std::setlocale(LC_NUMERIC, "comma");
        if (previousLocPath.isNull())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", previousLocPath);
    }

    // directory_ holds the compiled locale files and is removed together with this object.
    QByteArray previous_;
    QTemporaryDir directory_;
};

} // namespace

class ConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    void accessorsReadTheirKeys_data() {
        QTest::addColumn<Read>("read");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        for (const Accessor& accessor : accessors())
            QTest::newRow(accessor.name) << accessor.read << QString::fromLatin1(accessor.key)
                                         << accessor.valueInCompleteDictionary;
    }

    // Each accessor is checked twice: it must return its value from the full dictionary, and it
    // must stop with the "not set" message once its key is erased. For derived URLs the erased key
    // is ROOT_URL.
    void accessorsReadTheirKeys() {
        QFETCH(Read, read);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);

        const Configuration complete(sourceOf(completeDictionary()), throwingStop);
        QCOMPARE(read(complete), expected);

        nlohmann::json dictionary = completeDictionary();
        dictionary.erase(key.toStdString());
        const Configuration withoutKey(sourceOf(dictionary), throwingStop);
        QCOMPARE(fatalMessageOf([&] { read(withoutKey); }),
                 key + QStringLiteral(" is not set in plist for this environment"));
    }

    // Rows for the rule that number text must satisfy. expected is ignored for rows that must be
    // rejected.
    void numberRule_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("expected");
        const auto number = [](const char* name, QByteArray text, double expected) {
            QTest::newRow(name) << text << true << expected;
        };
        const auto notNumber = [](const char* name, QByteArray text) { QTest::newRow(name) << text << false << 0.0; };

        // Accepted: signs, exponents, a point with no digit on one side, hexadecimal and
        // hexadecimal floating forms, and underflow to zero.
        number("integer", "30", 30);
        number("900", "900", 900);
        number("fraction", "0.5", 0.5);
        number("exponent", "1e3", 1000);
        number("negative exponent", "1E-3", 0.001);
        number("negative", "-2", -2);
        number("plus sign", "+7", 7);
        number("zero", "0", 0);
        number("no leading digit", ".5", 0.5);
        number("no trailing digit", "5.", 5);
        number("hexadecimal", "0x10", 16);
        number("hexadecimal float", "0x1p-2", 0.25);
        number("underflow is not range checked", "1e-400", 0);
        // 2147483.647 seconds is 2147483647 milliseconds, the largest int, and this is the
        // greatest magnitude accepted on either side of zero. 2147484 lies just beyond it and is
        // rejected.
        number("longest timer", "2147483.647", 2147483.647);
        number("longest timer below zero", "-2147483.647", -2147483.647);

        // Rejected: any whitespace before or after, trailing text, empty text, a decimal comma,
        // repeated points or signs, and digit groups.
        notNumber("leading space", " 30");
        notNumber("leading tab", "\t30");
        notNumber("leading line feed", "\n30");
        notNumber("leading vertical tab", "\v30");
        notNumber("leading form feed", "\f30");
        notNumber("leading carriage return", "\r30");
        notNumber("trailing space", "30 ");
        notNumber("trailing line feed", "30\n");
        notNumber("unit", "30s");
        notNumber("unit after a blank", "15 min");
        notNumber("empty", "");
        notNumber("word", "abc");
        notNumber("exponent without digits", "1e");
        notNumber("hexadecimal prefix alone", "0x");
        notNumber("decimal comma", "1,5");
        notNumber("two points", "1.2.3");
        notNumber("two signs", "--1");
        notNumber("digit groups", "1 000");
        // The explicit length keeps the three bytes, so the text after the NUL must cause
        // rejection instead of being cut off.
        notNumber("embedded NUL", QByteArray("30\0", 3));
        notNumber("fullwidth digits", "\xef\xbc\x93\xef\xbc\x90");
        // Timers made from these would spin at 0 ms or never fire.
        notNumber("infinity word", "inf");
        notNumber("negative infinity", "-INFINITY");
        notNumber("not-a-number word", "nan");
        notNumber("overflow to infinity", "1e999");
        notNumber("beyond the longest timer", "2147484");
        // The popover's first-data time is made from the upload period in milliseconds, which would overflow.
        notNumber("beyond the longest timer below zero", "-2147484");
        notNumber("far below zero", "-1e300");
    }

    // Only SECONDS_BETWEEN_API_SENDS is set, and only that accessor is read. value stays 0 when
    // the read stops.
    void numberRule() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(double, expected);

        const Configuration configuration(sourceOf({{"SECONDS_BETWEEN_API_SENDS", text.toStdString()}}), throwingStop);
        double value = 0;
        const QString message = fatalMessageOf([&] { value = configuration.secondsBetweenAPISends(); });
        if (valid) {
            QCOMPARE(message, QString());
            QCOMPARE(value, expected);
        } else {
            QCOMPARE(message, QStringLiteral("SECONDS_BETWEEN_API_SENDS is not a valid number for this environment"));
        }
    }

    void numberIgnoresProcessLocale() {
        const CommaDecimalLocale locale;
        if (!locale.active())
            QSKIP("No locale with a decimal comma is available");
        // The process locale now misreads the point, as a reader that follows it would.
        QCOMPARE(std::strtod("0.5", nullptr), 0.0);

        // With the comma locale active, "0.5" still reads as 0.5 and "0,5" is still rejected, so
        // parsing keeps the point whatever LC_NUMERIC says.
        const Configuration configuration(sourceOf({{"MIN_IDLE_TIME", "0.5"}, {"SECONDS_BETWEEN_API_SENDS", "0,5"}}),
                                          throwingStop);
        double minIdleTime = 0;
        QCOMPARE(fatalMessageOf([&] { minIdleTime = configuration.minIdleTime(); }), QString());
        QCOMPARE(minIdleTime, 0.5);
        QCOMPARE(fatalMessageOf([&] { configuration.secondsBetweenAPISends(); }),
                 QStringLiteral("SECONDS_BETWEEN_API_SENDS is not a valid number for this environment"));
    }

    // Each row holds raw JSON, where a null array means the source returns no dictionary, the name
    // of the accessor to call, and the exact stop message expected.
    void fatalStops_data() {
        QTest::addColumn<QByteArray>("dictionary");
        QTest::addColumn<QString>("accessor");
        QTest::addColumn<QString>("message");
        const QString noDictionary = QStringLiteral("Config plist file could not be found");
        const QString invalidRoot = QStringLiteral("ROOT_URL is not a valid URL for this environment");

        // A missing dictionary and a JSON value that is not an object both give the "could not be
        // found" message.
        QTest::newRow("no dictionary") << QByteArray() << "apiClientID" << noDictionary;
        QTest::newRow("dictionary not an object") << QByteArray("[]") << "apiClientID" << noDictionary;
        QTest::newRow("number key missing") << QByteArray("{}") << "minIdleTime"
                                            << "MIN_IDLE_TIME is not set in plist for this environment";
        // Values must be JSON strings: a JSON number, boolean or null counts as not set, even for
        // a number key.
        QTest::newRow("number as a JSON number")
            << QByteArray("{\"SECONDS_BETWEEN_API_SENDS\": 900}") << "secondsBetweenAPISends"
            << "SECONDS_BETWEEN_API_SENDS is not set in plist for this environment";
        QTest::newRow("boolean") << QByteArray("{\"ENVIRONMENT\": true}") << "environment"
                                 << "ENVIRONMENT is not set in plist for this environment";
        QTest::newRow("null") << QByteArray("{\"API_CLIENT_ID\": null}") << "apiClientID"
                              << "API_CLIENT_ID is not set in plist for this environment";
        QTest::newRow("text with a unit")
            << QByteArray("{\"SECONDS_BETWEEN_API_SENDS\": \"15 min\"}") << "secondsBetweenAPISends"
            << "SECONDS_BETWEEN_API_SENDS is not a valid number for this environment";
        QTest::newRow("root missing") << QByteArray("{}") << "rootURL"
                                      << "ROOT_URL is not set in plist for this environment";
        QTest::newRow("root as a JSON number") << QByteArray("{\"ROOT_URL\": 8765}") << "rootURL"
                                               << "ROOT_URL is not set in plist for this environment";
        // A root that is present but unusable gives "not a valid URL" rather than "not set", and a
        // derived URL stops with that same message.
        QTest::newRow("root empty") << QByteArray("{\"ROOT_URL\": \"\"}") << "rootURL" << invalidRoot;
        QTest::newRow("root with a blank in the host")
            << QByteArray("{\"ROOT_URL\": \"http://exa mple.com\"}") << "rootURL" << invalidRoot;
        QTest::newRow("root with a port out of range")
            << QByteArray("{\"ROOT_URL\": \"http://example.com:99999\"}") << "rootURL" << invalidRoot;
        QTest::newRow("derived from an empty root") << QByteArray("{\"ROOT_URL\": \"\"}") << "tokenURL" << invalidRoot;
    }

    void fatalStops() {
        QFETCH(QByteArray, dictionary);
        QFETCH(QString, accessor);
        QFETCH(QString, message);

        const Configuration configuration(
            [dictionary]() -> std::optional<nlohmann::json> {
                // isNull, not isEmpty, is tested here: only the "no dictionary" row builds a null
                // array.
                if (dictionary.isNull())
                    return std::nullopt;
                return nlohmann::json::parse(dictionary.toStdString());
            },
            throwingStop);
        const Read& read = readOf(accessor.toLatin1().constData());
        QCOMPARE(fatalMessageOf([&] { read(configuration); }), message);
    }

    // Empty text is a set value for a text key and causes no stop.
    void emptyTextIsAccepted() {
        const Configuration configuration(sourceOf({{"API_CLIENT_SECRET", ""}}), throwingStop);
        QString secret = QStringLiteral("unread");
        QCOMPARE(fatalMessageOf([&] { secret = configuration.apiClientSecret(); }), QString());
        QCOMPARE(secret, QString());
    }

    // The version is optional: its absence or another type is no fatal stop, only no version.
    void shortVersionString_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string") << R"({"CFBundleShortVersionString":"2.4.1"})"
                                << "2.4.1";
        QTest::newRow("absent") << "{}" << QString();
        QTest::newRow("number") << R"({"CFBundleShortVersionString":2})" << QString();
    }

    // has_value is matched against isNull because the rows with no version use a null QString.
    void shortVersionString() {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const Configuration configuration(sourceOf(nlohmann::json::parse(json.toStdString())), throwingStop);
        const std::optional<QString> version = configuration.shortVersionString();
        QCOMPARE(version.has_value(), !expected.isNull());
        QCOMPARE(version.value_or(QString()), expected);
    }

    void appendingPath_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("host only") << "https://svc.example"
                                   << "oauth/token"
                                   << "https://svc.example/oauth/token";
        QTest::newRow("host and slash") << "https://svc.example/"
                                        << "oauth/token"
                                        << "https://svc.example/oauth/token";
        QTest::newRow("host and port") << "http://127.0.0.1:8765"
                                       << "api/v1/approved_list"
                                       << "http://127.0.0.1:8765/api/v1/approved_list";
        QTest::newRow("base path") << "http://h/base"
                                   << "api/v1/approved_list"
                                   << "http://h/base/api/v1/approved_list";
        QTest::newRow("base path and slash") << "http://h/base/"
                                             << "api/v1/approved_list"
                                             << "http://h/base/api/v1/approved_list";
        QTest::newRow("escaped slash in the base") << "http://h/a%2Fb"
                                                   << "suggestions"
                                                   << "http://h/a%2Fb/suggestions";
        // The root's query stays and moves after the joined path. A blank in the relative path is
        // escaped.
        QTest::newRow("query of the root kept") << "http://h/base?tenant=1"
                                                << "suggestions"
                                                << "http://h/base/suggestions?tenant=1";
        QTest::newRow("blank in the relative path") << "http://h"
                                                    << "two words"
                                                    << "http://h/two%20words";
    }

    void appendingPath() {
        QFETCH(QString, root);
        QFETCH(QString, relativePath);
        QFETCH(QString, expected);

        const Configuration configuration(sourceOf({{"ROOT_URL", root.toStdString()}}), throwingStop);
        // FullyEncoded output makes escapes such as %2F and %20 visible in the comparison.
        QCOMPARE(configuration.appendingPath(relativePath).toString(QUrl::FullyEncoded), expected);
    }

    // Only derived URLs are checked, meaning ROOT_URL entries other than rootURL itself. Roots
    // with and without a trailing slash must give the same text.
    void derivedURLsIgnoreTrailingSlashOfRoot() {
        const Configuration withoutSlash(sourceOf({{"ROOT_URL", "https://svc.example/base"}}), throwingStop);
        const Configuration withSlash(sourceOf({{"ROOT_URL", "https://svc.example/base/"}}), throwingStop);
        for (const Accessor& accessor : accessors()) {
            if (qstrcmp(accessor.key, "ROOT_URL") != 0 || qstrcmp(accessor.name, "rootURL") == 0)
                continue;
            QCOMPARE(accessor.read(withSlash), accessor.valueInCompleteDictionary);
            QCOMPARE(accessor.read(withoutSlash), accessor.valueInCompleteDictionary);
        }
    }

    // The "#" separates a real fragment rather than being escaped into the path.
    void privacyGuideHasItsFragment() {
        const Configuration configuration(sourceOf({{"ROOT_URL", "http://127.0.0.1:8765/"}}), throwingStop);
        const QUrl& guide = configuration.privacyGuideURL();
        QCOMPARE(guide.path(), QStringLiteral("/guides/privacy"));
        QCOMPARE(guide.fragment(), QStringLiteral("privacy-settings"));
        QCOMPARE(guide.toString(), QStringLiteral("http://127.0.0.1:8765/guides/privacy#privacy-settings"));
    }

    void automationPrivacySettingsURLIsFixed() {
        // Taken by reference: the same object must come back on every call, which the address
        // comparison below checks.
        const QUrl& url = Configuration::automationPrivacySettingsURL();
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("x-apple.systempreferences"));
        QCOMPARE(url.path(), QStringLiteral("com.apple.preference.security"));
        QCOMPARE(url.query(), QStringLiteral("Privacy_Automation"));
        QCOMPARE(&Configuration::automationPrivacySettingsURL(), &url);
    }

    // Three rounds over every accessor fetch the dictionary only once. Repeated calls returning
    // the same reference show that the values are kept rather than rebuilt.
    void dictionaryIsFetchedOnceAndValuesAreKept() {
        int fetches = 0;
        const Configuration configuration(
            [&fetches] {
                ++fetches;
                return std::optional<nlohmann::json>(completeDictionary());
            },
            throwingStop);
        for (int round = 0; round < 3; ++round)
            for (const Accessor& accessor : accessors())
                QCOMPARE(accessor.read(configuration), accessor.valueInCompleteDictionary);
        QCOMPARE(fetches, 1);

        QCOMPARE(&configuration.rootURL(), &configuration.rootURL());
        QCOMPARE(&configuration.apiClientID(), &configuration.apiClientID());
        QCOMPARE(&configuration.tokenURL(), &configuration.tokenURL());
    }

    // The first fetch fails and stops. Nothing is kept from it, so the next read fetches again and
    // succeeds, giving two fetches.
    void failedReadKeepsNothing() {
        int fetches = 0;
        const Configuration configuration(
            [&fetches]() -> std::optional<nlohmann::json> {
                if (++fetches == 1)
                    return std::nullopt;
                return completeDictionary();
            },
            throwingStop);
        QCOMPARE(fatalMessageOf([&] { configuration.tokenURL(); }),
                 QStringLiteral("Config plist file could not be found"));
        QCOMPARE(configuration.tokenURL().toString(), QStringLiteral("https://svc.example/base/oauth/token"));
        QCOMPARE(fetches, 2);
    }

    // Eight threads make their first read together. All must get the same object, from a single
    // fetch.
    void concurrentFirstReadsComputeOnce() {
        std::atomic<int> fetches = 0;
        const Configuration configuration(
            [&fetches] {
                ++fetches;
                return std::optional<nlohmann::json>(completeDictionary());
            },
            throwingStop);
        constexpr int threadCount = 8;
        // Each thread waits until all eight have arrived, so none reads before the others have
        // started.
        std::latch start(threadCount);
        std::vector<const QUrl*> seen(threadCount);
        std::vector<std::thread> threads;
        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = &configuration.approvedListURL();
            });
        for (std::thread& thread : threads)
            thread.join();

        QCOMPARE(fetches.load(), 1);
        for (const QUrl* url : seen)
            QCOMPARE(url, seen.front());
        QCOMPARE(seen.front()->toString(), QStringLiteral("https://svc.example/base/api/v1/approved_list"));
    }

    // A null content array means no file is created at the path. An empty one creates an empty
    // file.
    void readInfoFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<bool>("valid");
        QTest::newRow("missing") << QByteArray() << false << false;
        QTest::newRow("a directory") << QByteArray() << true << false;
        QTest::newRow("empty") << QByteArray("") << false << false;
        QTest::newRow("not JSON") << QByteArray("{\"ROOT_URL\": ") << false << false;
        QTest::newRow("invalid UTF-8") << QByteArray("{\"ROOT_URL\": \"\xff\"}") << false << false;
        QTest::newRow("an array") << QByteArray("[\"ROOT_URL\"]") << false << false;
        QTest::newRow("a string") << QByteArray("\"ROOT_URL\"") << false << false;
        QTest::newRow("an object") << QByteArray("{\"ROOT_URL\": \"http://h\"}") << false << true;
    }

    void readInfoFile() {
        QFETCH(QByteArray, content);
        QFETCH(bool, isDirectory);
        QFETCH(bool, valid);

        const QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const QString path = directory.filePath(QStringLiteral("Info.json"));
        if (isDirectory) {
            QVERIFY(QDir().mkdir(path));
        } else if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        // The rows cover a file that is missing, a directory, empty, not JSON, not UTF-8, or a
        // JSON value other than an object; none of them gives a dictionary.
        const std::optional<nlohmann::json> dictionary = Configuration::readInfoFile(path);
        QCOMPARE(dictionary.has_value(), valid);
        if (valid)
            QCOMPARE(QString::fromStdString(dictionary->at("ROOT_URL").get<std::string>()), QStringLiteral("http://h"));
    }

    // The installed Info.json must lie under share/ followed by applicationId, must satisfy every
    // accessor, and must give the development root, the development environment and the built
    // version. shared() returns one instance that reads the same values.
    void builtInfoFileIsComplete() {
        const QString path = Configuration::infoFilePath();
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY(path.endsWith(QStringLiteral("/share/") + QLatin1String(applicationId) + QStringLiteral("/Info.json")));
        QVERIFY(!path.contains(QStringLiteral("..")));

        const Configuration configuration([path] { return Configuration::readInfoFile(path); }, throwingStop);
        for (const Accessor& accessor : accessors()) {
            const QString message = fatalMessageOf([&] { accessor.read(configuration); });
            QVERIFY2(message.isNull(), qPrintable(message));
        }
        QCOMPARE(configuration.rootURL(), QUrl(QStringLiteral("http://127.0.0.1:8765")));
        QCOMPARE(configuration.environment(), QStringLiteral("Development"));
        QCOMPARE(configuration.shortVersionString(), std::optional(QStringLiteral(TARNWELL_VERSION)));

        QCOMPARE(&Configuration::shared(), &Configuration::shared());
        QCOMPARE(Configuration::shared().rootURL(), QUrl(QStringLiteral("http://127.0.0.1:8765")));
    }
};

QTEST_GUILESS_MAIN(ConfigurationTest)
#include "tst_configuration.moc"
