/*
 * Tests OsascriptLibrary, which runs script source through a program named osascript found on
 * PATH. Here a shell script in a temporary directory plays that program. The script's first word
 * picks its behaviour, so each test's source selects an answer, silence, an error line, a crash or
 * a hang. initTestCase() writes the program once, init() puts its directory ahead of the saved
 * PATH before each test, and cleanupTestCase() restores the saved PATH.
 */
#include "platform/script/OsascriptLibrary.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tracking/web/AppleScriptService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;
using namespace std::chrono_literals;

namespace {

// Stands in for macOS's osascript: it reads the script from standard input and answers by what it begins with.
const char* const fakeOsascript = "#!/bin/sh\n"
                                  "PATH=/usr/bin:/bin\n"
                                  "script=$(cat)\n"
                                  "case \"$script\" in\n"
                                  "url*) printf 'https://example.com/path?q=1\\n' ;;\n"
                                  "echo*) printf '%s\\n' \"$script\" ;;\n"
                                  "silent*) ;;\n"
                                  "refuse*) echo 'a logged line' >&2\n"
                                  "  echo '12:20: execution error: Not authorised to send Apple events. (-1743)' >&2\n"
                                  "  exit 1 ;;\n"
                                  "crash*) echo 'osascript: out of memory' >&2; exit 2 ;;\n"
                                  "hang*) exec sleep 30 ;;\n"
                                  "esac\n";

// Keeps the "hang" case, which would sleep 30 s, down to a short kill.
constexpr auto testTimeout = 300ms;

} // namespace

class OsascriptLibraryTest : public QObject {
    Q_OBJECT

    QTemporaryDir programs;
    // A PATH made of only this directory has no osascript at all.
    QTemporaryDir emptyDirectory;
    // Captured when the test object is built, before any test changes PATH.
    QByteArray originalPath = qgetenv("PATH");

    // A null script is taken to mean the fake was not found; qFatal stops the whole run because
    // every test depends on the fake.
    std::shared_ptr<ScriptLibraryProtocol> makeScript(const QString& source) {
        const auto script = OsascriptLibrary::scriptType(testTimeout)(source);
        if (!script)
            qFatal("no osascript on the PATH");
        return script;
    }

private slots:
    void initTestCase() {
        QFile program(programs.filePath(QStringLiteral("osascript")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write(fakeOsascript);
        program.close();
        // The fake runs through its #!/bin/sh line, so it needs the owner's execute bit.
        QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Set again before each test because the last test replaces PATH entirely.
    void init() { qputenv("PATH", programs.path().toLocal8Bit() + ':' + originalPath); }

    void cleanupTestCase() { qputenv("PATH", originalPath); }

    void repliesWithTheProgramsOutput_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("answer") << QStringLiteral("url of front tab")
                                << std::optional(QStringLiteral("https://example.com/path?q=1"));
        // Shell metacharacters and non-ASCII text: the fake's echo branch prints the source back,
        // so equality shows it arrived on standard input unchanged and came back intact.
        const QString verbatim = QStringLiteral("echo \"quoted\" $HOME `date` ; rm -rf x \u00e9\u2713");
        QTest::newRow("source read verbatim from standard input") << verbatim << std::optional(verbatim);
        // Empty output still gives a reply, but with no string value.
        QTest::newRow("no output") << QStringLiteral("silent") << std::optional<QString>();
    }

    void repliesWithTheProgramsOutput() {
        QFETCH(QString, source);
        QFETCH(std::optional<QString>, text);
        std::optional<ScriptErrorInfo> errorInfo;
        const auto reply = makeScript(source)->execute(errorInfo);
        QVERIFY(!errorInfo);
        QVERIFY(reply);
        QCOMPARE(reply->stringValue(), text);
    }

    void failsWithWhatTheErrorOutputTells_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<std::optional<int>>("number");
        QTest::addColumn<std::optional<ScriptErrorRange>>("range");
        // From "12:20: ... (-1743)", the range starts at 12 with length 20 - 12 = 8, and the
        // number -1743 comes from the trailing parentheses, even though another stderr line comes
        // first.
        QTest::newRow("number and range")
            << QStringLiteral("refuse") << std::optional(-1743) << std::optional(ScriptErrorRange{12, 8});
        // An error line without a location or a number leaves both empty.
        QTest::newRow("unreadable error")
            << QStringLiteral("crash") << std::optional<int>() << std::optional<ScriptErrorRange>();
        // A script killed at the time-out is expected to report -1712 and no range.
        QTest::newRow("killed after the time-out")
            << QStringLiteral("hang") << std::optional(-1712) << std::optional<ScriptErrorRange>();
    }

    void failsWithWhatTheErrorOutputTells() {
        QFETCH(QString, source);
        QFETCH(std::optional<int>, number);
        QFETCH(std::optional<ScriptErrorRange>, range);
        std::optional<ScriptErrorInfo> errorInfo;
        QElapsedTimer elapsed;
        elapsed.start();
        const auto reply = makeScript(source)->execute(errorInfo);
        // The 5 s bound shows the hang ended at the time-out rather than after sleep's 30 s.
        QVERIFY(elapsed.elapsed() < 5000);
        QVERIFY(!reply);
        QVERIFY(errorInfo);
        QCOMPARE(errorInfo->errorNumber, number);
        QCOMPARE(errorInfo->errorRange, range);
    }

    void parsesTheErrorLine_data() {
        QTest::addColumn<QString>("errorOutput");
        QTest::addColumn<std::optional<int>>("number");
        QTest::addColumn<std::optional<ScriptErrorRange>>("range");
        // "0:5" gives start 0 and length 5 - 0 = 5.
        QTest::newRow("compile error") << QStringLiteral("0:5: syntax error: A identifier can't go here. (-2740)\n")
                                       << std::optional(-2740) << std::optional(ScriptErrorRange{0, 5});
        // "3:9" gives {3, 6}; the number comes from the last parentheses, not from "(index)".
        QTest::newRow("parentheses inside the message")
            << QStringLiteral("3:9: execution error: Safari got an error: Can't get window 1 (index). (-1719)")
            << std::optional(-1719) << std::optional(ScriptErrorRange{3, 6});
        // An end (3) before the start (9) gives no range, but the number is still read.
        QTest::newRow("end before location")
            << QStringLiteral("9:3: execution error: x (-1)") << std::optional(-1) << std::optional<ScriptErrorRange>();
        // "1:2" gives {1, 1}; without a parenthesised number, errorNumber stays empty.
        QTest::newRow("no number") << QStringLiteral("1:2: execution error: x") << std::optional<int>()
                                   << std::optional(ScriptErrorRange{1, 1});
    }

    void parsesTheErrorLine() {
        QFETCH(QString, errorOutput);
        QFETCH(std::optional<int>, number);
        QFETCH(std::optional<ScriptErrorRange>, range);
        const ScriptErrorInfo info = OsascriptLibrary::parseErrorOutput(errorOutput);
        QCOMPARE(info.errorNumber, number);
        QCOMPARE(info.errorRange, range);
    }

    void compilesWithoutRunningTheProgram() {
        std::optional<ScriptErrorInfo> errorInfo;
        QElapsedTimer elapsed;
        elapsed.start();
        // "hang" would block for 30 s if it were run, so finishing within the time-out shows
        // compile() does not start the program.
        QVERIFY(makeScript(QStringLiteral("hang"))->compile(errorInfo));
        QVERIFY(!errorInfo);
        QVERIFY(elapsed.elapsed() < testTimeout.count());
    }

    void runsOnTheServicesWorkerThread() {
        AppleScriptService service;
        // The service wraps the factory and runs the script away from the calling thread; QTRY
        // keeps the event loop turning for up to 5 s while waiting for the callback.
        const auto script = service.makeScript(QStringLiteral("url"), OsascriptLibrary::scriptType(testTimeout));
        std::optional<QString> text;
        service.execute(script, QStringLiteral("Safari"), std::make_shared<RecordingErrorLogger>(),
                        [&](std::shared_ptr<ScriptLibraryResponseProtocol> reply, auto) {
                            // A failed run leaves text empty, so the comparison shows the failure
                            // instead of dereferencing a null reply.
                            text = reply ? reply->stringValue() : std::nullopt;
                        });
        QTRY_COMPARE_WITH_TIMEOUT(text, std::optional(QStringLiteral("https://example.com/path?q=1")), 5000);
    }

    void makesNoScriptWithoutOsascriptOnThePath() {
        // The next test's init() restores PATH, and cleanupTestCase() restores it after the last
        // test.
        qputenv("PATH", emptyDirectory.path().toLocal8Bit());
        AppleScriptService service;
        // With no osascript to be found, making a script throws ScriptInitializeError instead of
        // returning a null script.
        QVERIFY_THROWS_EXCEPTION(ScriptInitializeError,
                                 service.makeScript(QStringLiteral("url"), OsascriptLibrary::scriptType()));
    }
};

QTEST_GUILESS_MAIN(OsascriptLibraryTest)
#include "tst_osascriptlibrary.moc"
