#include "tracking/web/WebAppleScriptGenerator.h"

#include <QTest>

using namespace tarnwell;

class WebAppleScriptGeneratorTest : public QObject {
    Q_OBJECT

private slots:
    void scriptForEachEngine_data() {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("expected");

        QTest::newRow("blink") << "Google Chrome"
                               << "    tell application \"Google Chrome\"\n"
                                  "        if ((count of windows) > 0) then\n"
                                  "            return URL of active tab of front window\n"
                                  "        end if\n"
                                  "    end tell";
        QTest::newRow("webkit") << "Safari"
                                << "    tell application \"Safari\"\n"
                                   "        if ((count of documents) > 0) then\n"
                                   "            return URL of front document\n"
                                   "        end if\n"
                                   "    end tell";
        // The lookup is exact, and only a name from the table ever reaches the script text.
        QTest::newRow("unknown") << "Firefox"
                                 << "";
        QTest::newRow("empty name") << ""
                                    << "";
        QTest::newRow("other case") << "google chrome"
                                    << "";
        QTest::newRow("quote in name") << "Safari\" to quit\ntell application \"Safari"
                                       << "";
    }
    void scriptForEachEngine() {
        QFETCH(QString, browser);
        QFETCH(QString, expected);
        QCOMPARE(WebAppleScriptGenerator::script(browser), expected);
    }

    void scriptLengthFollowsNameAndEngine() {
        const QString opera = WebAppleScriptGenerator::script("Opera");
        QCOMPARE(opera.size(), 150);
        QVERIFY(opera.endsWith("end tell"));
        QCOMPARE(WebAppleScriptGenerator::script("Safari").size(), 22 + 6 + 113);
    }

    void bundleIdentifiersAreTheTables() {
        const QSet<QString> expected{"com.google.Chrome",       "com.google.Chrome.canary",  "com.brave.Browser",
                                     "com.operasoftware.Opera", "com.operasoftware.OperaGX", "com.microsoft.edgemac",
                                     "com.vivaldi.Vivaldi",     "com.apple.Safari"};
        QCOMPARE(WebAppleScriptGenerator::supportedBundleIdentifiers(), expected);
        QCOMPARE(WebAppleScriptGenerator::supportedBrowsers().size(), 8);
        QCOMPARE(WebAppleScriptGenerator::supportedBrowsers().value("Opera GX").engine, BrowserEngine::blink);
        QCOMPARE(WebAppleScriptGenerator::supportedBrowsers().value("Safari").engine, BrowserEngine::webkit);
    }
};

QTEST_GUILESS_MAIN(WebAppleScriptGeneratorTest)
#include "tst_webapplescriptgenerator.moc"
