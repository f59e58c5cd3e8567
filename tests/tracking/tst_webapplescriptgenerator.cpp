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

    // Each name goes with its own bundle identifier: a browser is tracked only when both match.
    void supportedBrowsers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<BrowserEngine>("engine");
        QTest::addColumn<QString>("bundleIdentifier");

        const auto addRow = [](const QString& name, BrowserEngine engine, const QString& bundleIdentifier) {
            QTest::newRow(qPrintable(name)) << name << engine << bundleIdentifier;
        };
        addRow("Google Chrome", BrowserEngine::blink, "com.google.Chrome");
        addRow("Google Chrome Canary", BrowserEngine::blink, "com.google.Chrome.canary");
        addRow("Brave Browser", BrowserEngine::blink, "com.brave.Browser");
        addRow("Opera", BrowserEngine::blink, "com.operasoftware.Opera");
        addRow("Opera GX", BrowserEngine::blink, "com.operasoftware.OperaGX");
        addRow("Microsoft Edge", BrowserEngine::blink, "com.microsoft.edgemac");
        addRow("Vivaldi", BrowserEngine::blink, "com.vivaldi.Vivaldi");
        addRow("Safari", BrowserEngine::webkit, "com.apple.Safari");
    }
    void supportedBrowsers() {
        QFETCH(QString, name);
        QFETCH(BrowserEngine, engine);
        QFETCH(QString, bundleIdentifier);

        const auto& browsers = WebAppleScriptGenerator::supportedBrowsers();
        QVERIFY(browsers.contains(name));
        QCOMPARE(browsers.value(name).engine, engine);
        QCOMPARE(browsers.value(name).bundleIdentifier, bundleIdentifier);
        QVERIFY(WebAppleScriptGenerator::supportedBundleIdentifiers().contains(bundleIdentifier));
    }

    // No browser beyond the rows above, and no identifier that is not one of theirs.
    void tablesHoldOnlyTheSupportedBrowsers() {
        QCOMPARE(WebAppleScriptGenerator::supportedBrowsers().size(), 8);
        QCOMPARE(WebAppleScriptGenerator::supportedBundleIdentifiers().size(), 8);
    }
};

QTEST_GUILESS_MAIN(WebAppleScriptGeneratorTest)
#include "tst_webapplescriptgenerator.moc"
