#include "platform/crash/CrashReportingDSN.h"

#include <QTest>

using namespace tarnwell;

// Reading the crash reporting DSN into the intake's address and key.
class CrashReportingDSNTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("envelopeURL"); // empty: the DSN is refused
        QTest::addColumn<QString>("publicKey");

        QTest::newRow("plain") << "https://0a1b2c@o11.ingest.example.io/4501"
                               << "https://o11.ingest.example.io/api/4501/envelope/"
                               << "0a1b2c";
        QTest::newRow("port and path prefix") << "http://key@127.0.0.1:9000/relay/eu/42"
                                              << "http://127.0.0.1:9000/relay/eu/api/42/envelope/"
                                              << "key";
        QTest::newRow("legacy secret ignored") << "https://public:secret@intake.example/7"
                                               << "https://intake.example/api/7/envelope/"
                                               << "public";
        QTest::newRow("missing key") << "https://intake.example/42"
                                     << ""
                                     << "";
        QTest::newRow("missing project") << "https://key@intake.example/"
                                         << ""
                                         << "";
        QTest::newRow("no path") << "https://key@intake.example"
                                 << ""
                                 << "";
        QTest::newRow("project not a number") << "https://key@intake.example/project"
                                              << ""
                                              << "";
        QTest::newRow("other scheme") << "ftp://key@intake.example/42"
                                      << ""
                                      << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void parse() {
        QFETCH(QString, dsn);
        QFETCH(QString, envelopeURL);
        QFETCH(QString, publicKey);

        const std::optional<CrashReportingDSN> parsed = CrashReportingDSN::parse(dsn);

        QCOMPARE(parsed.has_value(), !envelopeURL.isEmpty());
        if (!parsed)
            return;
        QCOMPARE(parsed->envelopeURL, QUrl(envelopeURL));
        QCOMPARE(parsed->publicKey, publicKey);
        QCOMPARE(parsed->text, dsn);
    }
};

QTEST_GUILESS_MAIN(CrashReportingDSNTest)
#include "tst_crashreportingdsn.moc"
