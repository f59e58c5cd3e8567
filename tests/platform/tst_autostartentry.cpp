#include "platform/autostart/AutostartEntry.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace tarnwell;

namespace {

const QString applicationId = QStringLiteral("com.tarnwell.Tarnwell");

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

class AutostartEntryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> configHome;

    QString autostartFolder() const { return configHome->filePath(QStringLiteral("autostart")); }

private slots:
    void init() {
        configHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", configHome->path().toLocal8Bit());
    }

    void writesTheEntryUnderTheConfigHome() {
        const AutostartEntry entry(applicationId, QStringLiteral("Tarnwell"),
                                   QStringLiteral("/opt/tarnwell/bin/tarnwell"));
        QCOMPARE(entry.filePath(), autostartFolder() + QStringLiteral("/com.tarnwell.Tarnwell.desktop"));
        QCOMPARE(entry.install(), std::nullopt);
        QCOMPARE(contentsOf(entry.filePath()), QByteArray("[Desktop Entry]\n"
                                                          "Type=Application\n"
                                                          "Name=Tarnwell\n"
                                                          "Exec=\"/opt/tarnwell/bin/tarnwell\"\n"));
    }

    void quotesTheExecutablePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("execLine");
        // The quoting escapes " ` $ \ with a backslash, and the value's own escaping doubles every backslash.
        QTest::newRow("spaces") << QStringLiteral("/home/a b/Tarnwell App/tarnwell")
                                << QByteArray("Exec=\"/home/a b/Tarnwell App/tarnwell\"");
        QTest::newRow("double quote") << QStringLiteral("/opt/a\"b") << QByteArray("Exec=\"/opt/a\\\\\"b\"");
        QTest::newRow("dollar and backquote")
            << QStringLiteral("/opt/$x`y`") << QByteArray("Exec=\"/opt/\\\\$x\\\\`y\\\\`\"");
        QTest::newRow("backslash") << QStringLiteral("/opt/a\\b") << QByteArray("Exec=\"/opt/a\\\\\\\\b\"");
        QTest::newRow("percent sign") << QStringLiteral("/opt/100%/t") << QByteArray("Exec=\"/opt/100%%/t\"");
        QTest::newRow("other reserved characters")
            << QStringLiteral("/opt/it's;a&b|c#(d)") << QByteArray("Exec=\"/opt/it's;a&b|c#(d)\"");
    }

    void quotesTheExecutablePath() {
        QFETCH(QString, path);
        QFETCH(QByteArray, execLine);
        const AutostartEntry entry(applicationId, QStringLiteral("Tarnwell"), path);
        QCOMPARE(entry.install(), std::nullopt);
        const QList<QByteArray> lines = contentsOf(entry.filePath()).split('\n');
        QVERIFY(lines.contains(execLine));
    }

    void replacesAnEarlierEntryInOneStep() {
        const AutostartEntry entry(applicationId, QStringLiteral("Tarnwell"), QStringLiteral("/opt/new/tarnwell"));
        QVERIFY(QDir().mkpath(autostartFolder()));
        QVERIFY(writeFile(entry.filePath(), "[Desktop Entry]\nExec=/opt/old/tarnwell\n"));
        // A second name for the old file keeps the old text only if the entry is renamed into place, not rewritten.
        const QString secondName = configHome->filePath(QStringLiteral("old.desktop"));
        QCOMPARE(::link(qPrintable(entry.filePath()), qPrintable(secondName)), 0);

        QCOMPARE(entry.install(), std::nullopt);
        QVERIFY(contentsOf(entry.filePath()).contains("Exec=\"/opt/new/tarnwell\""));
        QCOMPARE(contentsOf(secondName), QByteArray("[Desktop Entry]\nExec=/opt/old/tarnwell\n"));
        QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden), {"com.tarnwell.Tarnwell.desktop"});
    }

    void reportsWhyItCouldNotWrite_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::newRow("autostart folder taken by a file") << QStringLiteral("/opt/tarnwell") << true;
        QTest::newRow("relative path") << QStringLiteral("bin/tarnwell") << false;
        QTest::newRow("line break in the path") << QStringLiteral("/opt/a\nName=b") << false;
    }

    void reportsWhyItCouldNotWrite() {
        QFETCH(QString, path);
        QFETCH(bool, folderIsAFile);
        if (folderIsAFile)
            QVERIFY(writeFile(autostartFolder(), "not a folder"));
        const AutostartEntry entry(applicationId, QStringLiteral("Tarnwell"), path);
        const auto error = entry.install();
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
        QVERIFY(!QFile::exists(entry.filePath()));
    }

    void aFullDiskKeepsTheEarlierEntryAndSaysWhy() {
        FullDisk disk;
        if (!disk.isMounted())
            QSKIP("mounting a small file system needs root");
        qputenv("XDG_CONFIG_HOME", disk.path().toLocal8Bit());
        const AutostartEntry earlier(applicationId, QStringLiteral("Tarnwell"), QStringLiteral("/opt/old/tarnwell"));
        QCOMPARE(earlier.install(), std::nullopt);
        const QByteArray earlierContents = contentsOf(earlier.filePath());

        QVERIFY(disk.fill());
        const AutostartEntry entry(applicationId, QStringLiteral("Tarnwell"), QStringLiteral("/opt/new/tarnwell"));
        const auto error = entry.install();
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
        QCOMPARE(contentsOf(entry.filePath()), earlierContents);
    }
};

QTEST_GUILESS_MAIN(AutostartEntryTest)
#include "tst_autostartentry.moc"
