#include "ui/theme/FontRegistry.h"

#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace tarnwell;

class TestFontRegistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory())); }

    void eachFaceResolvesToItsOwnFile_data() {
        QTest::addColumn<QString>("fileName");
        const QStringList fileNames = QDir(FontRegistry::bundledFontsDirectory()).entryList(QDir::Files);
        QCOMPARE(fileNames.size(), 9);
        for (const QString& fileName : fileNames)
            QTest::newRow(qPrintable(fileName)) << fileName;
    }

    // Each file is named after its face; the font looked up by that name must be drawn from that very face, not from
    // a neighbour of the family or a synthesised weight of another.
    void eachFaceResolvesToItsOwnFile() {
        QFETCH(QString, fileName);
        const QRawFont file(QDir(FontRegistry::bundledFontsDirectory()).filePath(fileName), 12);
        const QFontInfo resolved(FontRegistry::font(QFileInfo(fileName).completeBaseName(), 12));
        QCOMPARE(resolved.family(), file.familyName());
        QCOMPARE(resolved.styleName(), file.styleName());
    }

    void sizeIsInLogicalPixelsAndStaysFractional() {
        const QFont font = FontRegistry::font(QStringLiteral("Inter-Medium"), 9.5);
        const qreal dotsPerInch = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
        QCOMPARE(font.pointSizeF() * dotsPerInch / 72, 9.5);
    }

    void aFolderWithoutFontsRegistersNothing() {
        QTemporaryDir empty;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No font files"));
        QVERIFY(!FontRegistry::registerFonts(empty.path()));
    }
};

QTEST_MAIN(TestFontRegistry)
#include "tst_fontregistry.moc"
