#include "platform/atspi/AtspiScriptLibrary.h"
#include "tracking/web/WebAppleScriptGenerator.h"

#include <QTest>

using namespace tarnwell;

namespace {

const QString chrome = QStringLiteral("Google Chrome");

} // namespace

// The script library's answers that need no browser: which texts are queries at all, and the failures decided
// before any browser is asked.
class AtspiScriptLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void onlyTheGeneratorsQueriesCompile_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("compiles");

        const QString query = WebAppleScriptGenerator::script(chrome);
        QTest::newRow("a Chromium-family browser's tab") << query << true;
        QTest::newRow("Safari's document") << WebAppleScriptGenerator::script(QStringLiteral("Safari")) << true;
        QTest::newRow("another browser name in the same form")
            << QString(query).replace(chrome, QStringLiteral("Chromium")) << false;
        QTest::newRow("the query with a line added") << query + QStringLiteral("\n    do shell script \"id\"") << false;
        QTest::newRow("the query without its indentation") << query.trimmed() << false;
        QTest::newRow("empty") << QString() << false;
    }

    void onlyTheGeneratorsQueriesCompile() {
        QFETCH(QString, source);
        QFETCH(bool, compiles);

        AtspiScriptLibrary script(source, std::make_shared<FrontmostProcess>(), AtspiScriptLibrary::defaultTimeout);
        std::optional<ScriptErrorInfo> errorInfo;
        QCOMPARE(script.compile(errorInfo), compiles);
        QCOMPARE(errorInfo.has_value(), !compiles);
        if (compiles)
            return;
        QCOMPARE(errorInfo->errorNumber, std::optional(AtspiScriptLibrary::syntaxErrorNumber));
        // Running it fails the same way, without asking anything.
        errorInfo.reset();
        QVERIFY(!script.execute(errorInfo));
        QCOMPARE(errorInfo->errorNumber, std::optional(AtspiScriptLibrary::syntaxErrorNumber));
    }

    void failsWithoutAWindowToRead_data() {
        QTest::addColumn<QString>("frontmostName");
        QTest::addColumn<qint64>("frontmostPid");

        // The poll began while the browser was frontmost; another application is by the time the query runs.
        QTest::newRow("another application frontmost") << QStringLiteral("Editor") << QCoreApplication::applicationPid();
        QTest::newRow("nothing frontmost") << QString() << qint64(0);
        // The browser is frontmost, but its accessibility bus cannot be reached: no refusal is recorded, since the
        // user could not lift it.
        QTest::newRow("accessibility bus out of reach") << chrome << QCoreApplication::applicationPid();
    }

    void failsWithoutAWindowToRead() {
        QFETCH(QString, frontmostName);
        QFETCH(qint64, frontmostPid);
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/at-spi-bus");

        const auto frontmost = std::make_shared<FrontmostProcess>();
        frontmost->set({frontmostName, frontmostPid, {}, {}});
        const auto script = AtspiScriptLibrary::scriptType(frontmost)(WebAppleScriptGenerator::script(chrome));
        std::optional<ScriptErrorInfo> errorInfo;
        QVERIFY(!script->execute(errorInfo));
        QVERIFY(errorInfo.has_value());
        QCOMPARE(errorInfo->errorNumber, std::optional(AtspiScriptLibrary::noSuchWindowErrorNumber));
    }
};

QTEST_GUILESS_MAIN(AtspiScriptLibraryTest)
#include "tst_atspiscriptlibrary.moc"
