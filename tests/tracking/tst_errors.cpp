/*
 * Checks the user-facing side of the tracking error types. A data-driven test pairs each
 * AuthenticationError case with its exact English description. A stub translator shows that the
 * description goes through Qt translation, using context "AuthenticationError" and disambiguation
 * "Invalid Login". The script, redirect and dropped-session tests compare whole user-info maps and
 * then pin the stored type of the numeric and boolean values.
 */
#include "tracking/errors/AuthenticationError.h"
#include "tracking/errors/BlockedRedirectError.h"
#include "tracking/errors/DroppedSessionsError.h"
#include "tracking/errors/ScriptErrors.h"
#include "tracking/web/WebAppleScriptGenerator.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

using namespace tarnwell;

namespace {

// Translates one message, found by its context and translator comment, as a compiled catalogue would.
class GermanLoginTranslator : public QTranslator {
public:
    // Answers only when context, source text and disambiguation all match. Any other message gets
    // an empty string, so QCoreApplication falls back to the untranslated source text.
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override {
        if (qstrcmp(context, "AuthenticationError") == 0 && qstrcmp(source, "Invalid login details") == 0 &&
            qstrcmp(disambiguation, "Invalid Login") == 0)
            return QStringLiteral("Ungültige Anmeldedaten");
        return {};
    }
    // A QTranslator with nothing loaded reports itself empty; this override keeps the stub from
    // looking like an unloaded catalogue.
    bool isEmpty() const override { return false; }
};

} // namespace

class ErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void authenticationMessages_data() {
        QTest::addColumn<int>("errorCase");
        QTest::addColumn<QString>("message");
        // One row per case; the English text is the exact string errorDescription() must return.
        const std::pair<AuthenticationError::Case, const char*> rows[] = {
            {AuthenticationError::networkConnectionFailure, "Can't reach the server. Check your connection"},
            {AuthenticationError::noResponseToken, "No reply from the server. Please try again"},
            {AuthenticationError::decodeTokenError, "Unexpected server reply. Please try again"},
            {AuthenticationError::encodeRefreshToken, "Couldn't renew authentication token. Please try again later"},
            {AuthenticationError::encodeUserDetails, "Couldn't send your login. Please try again"},
            {AuthenticationError::invalidLoginDetails, "Invalid login details"},
            {AuthenticationError::tokenAuthenticationIssue, "Login was refused. Please try again later"},
            {AuthenticationError::unexpectedRedirect, "Unexpected server redirect. Try again later"},
            {AuthenticationError::serverUnavailable, "Server unavailable. Please try again soon"},
            {AuthenticationError::requestRejected, "Login request rejected. Try again later"},
        };
        // Each message doubles as the row's data tag, so the tags are unique only because the ten
        // messages differ.
        for (const auto& [errorCase, message] : rows)
            QTest::newRow(message) << int(errorCase) << QString(message);
    }
    void authenticationMessages() {
        QFETCH(int, errorCase);
        QFETCH(QString, message);
        // The case travels through the data table as an int, so the enum needs no metatype
        // registration, and is cast back here.
        const AuthenticationError error{AuthenticationError::Case(errorCase)};
        QCOMPARE(error.errorDescription(), message);
        // Authentication errors carry no user info at all, whatever the case.
        QVERIFY(error.errorUserInfo().isEmpty());
    }

    // The translator lives on the stack. It is removed before any QCOMPARE, because a failing
    // compare returns early and would otherwise leave a destroyed object installed.
    void authenticationMessageIsTranslatedWhenACatalogueIsInstalled() {
        GermanLoginTranslator german;
        QCoreApplication::installTranslator(&german);
        const QString translated = AuthenticationError(AuthenticationError::invalidLoginDetails).errorDescription();
        // This message has no entry in the stub, so it must come back in English while the German
        // catalogue is still installed.
        const QString untranslated = AuthenticationError(AuthenticationError::requestRejected).errorDescription();
        QCoreApplication::removeTranslator(&german);

        QCOMPARE(translated, QStringLiteral("Ungültige Anmeldedaten"));
        QCOMPARE(untranslated, QStringLiteral("Login request rejected. Try again later"));
    }

    void scriptErrorUserInfo_data() {
        QTest::addColumn<bool>("execution");
        QTest::addColumn<QString>("browser");
        QTest::addColumn<std::optional<int>>("number");
        QTest::addColumn<std::optional<ScriptErrorRange>>("range");
        QTest::addColumn<QVariantMap>("expected");

        // The expected Script entry is whatever the generator yields for the same browser name.
        const QString safari = WebAppleScriptGenerator::script("Safari");
        QTest::newRow("execution, neither number nor range")
            << true << "Safari" << std::optional<int>() << std::optional<ScriptErrorRange>()
            << QVariantMap{{"Browser", "Safari"}, {"Script", safari}};
        // A compile error with both optionals set adds the number as an int and renders the range
        // as "{12, 5}", that is location then length.
        QTest::newRow("compile, number and range")
            << false << "Safari" << std::optional<int>(-2741) << std::optional(ScriptErrorRange{12, 5})
            << QVariantMap{{"Browser", "Safari"},
                           {"Script", safari},
                           {"AppleScript Error Number", -2741},
                           {"AppleScript Error Range", "{12, 5}"}};
        // An unrecognised browser still gives a Script key, with an empty string. The empty range
        // leaves out its key entirely.
        QTest::newRow("execution, unknown browser")
            << true << "Firefox" << std::optional<int>(-1743) << std::optional<ScriptErrorRange>()
            << QVariantMap{{"Browser", "Firefox"}, {"Script", ""}, {"AppleScript Error Number", -1743}};
    }
    void scriptErrorUserInfo() {
        QFETCH(bool, execution);
        QFETCH(QString, browser);
        QFETCH(std::optional<int>, number);
        QFETCH(std::optional<ScriptErrorRange>, range);
        QFETCH(QVariantMap, expected);

        // Both error types get identical arguments, so the rows check that they build user info
        // the same way.
        const auto info = execution ? ScriptExecutionError(browser, number, range).errorUserInfo()
                                    : ScriptCompileError(browser, number, range).errorUserInfo();
        QCOMPARE(info, expected);
    }

    // A set of the three domains has size 3 only if no two error types share a domain string.
    void scriptErrorTypesAreDistinct() {
        const QSet<QString> domains{ScriptInitializeError().domain(), ScriptCompileError("Safari", {}, {}).domain(),
                                    ScriptExecutionError("Safari", {}, {}).domain()};
        QCOMPARE(domains.size(), 3);
        QVERIFY(ScriptInitializeError().errorUserInfo().isEmpty());
    }

    void blockedRedirectUserInfo() {
        const BlockedRedirectError error("https://api.example", "https://elsewhere.example", "POST", "GET",
                                         "/oauth/token", 302);
        const QVariantMap expected{{"From Origin", "https://api.example"},
                                   {"To Origin", "https://elsewhere.example"},
                                   {"From Method", "POST"},
                                   {"To Method", "GET"},
                                   {"Path", "/oauth/token"},
                                   {"Status Code", 302}};
        QCOMPARE(error.errorUserInfo(), expected);
        // Pins the stored type as well as the value, so the status code has to stay an int rather
        // than text.
        QCOMPARE(error.errorUserInfo().value("Status Code").typeId(), QMetaType::Int);
    }

    void droppedSessionsUserInfo() {
        const auto info = DroppedSessionsError(17, 2000, true).errorUserInfo();
        QCOMPARE(info,
                 (QVariantMap{{"Dropped App Sessions", 17}, {"Retained Session Cap", 2000}, {"Final Tally", true}}));
        // As with the status code, the tally flag has to be stored as a bool, not only compare
        // equal to one.
        QCOMPARE(info.value("Final Tally").typeId(), QMetaType::Bool);
    }
};

// A GUI-less QCoreApplication is enough, and it is needed for installTranslator to take effect.
QTEST_GUILESS_MAIN(ErrorsTest)
#include "tst_errors.moc"
