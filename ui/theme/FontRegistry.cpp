#include "ui/theme/FontRegistry.h"

#include "tracking/configuration/ApplicationId.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QScreen>
#include <QtDebug>

namespace tarnwell {

namespace {

// Where the font system keeps a face: a family may hold several faces (Inter) or a face may be a family of its own
// (most Poppins weights), so the style name and weight pick the face within the family.
struct Face {
    QString family;
    QString style;
    int weight = QFont::Normal;
};

QHash<QString, Face>& registeredFaces() {
    static QHash<QString, Face> faces;
    return faces;
}

// The dots per inch with which the font system turns point sizes into pixels.
qreal layoutDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

} // namespace

QString FontRegistry::bundledFontsDirectory() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
                           QLatin1String(applicationId) + QStringLiteral("/fonts"));
}

bool FontRegistry::registerFonts(const QString& directory) {
    const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        qWarning("No font files in %s", qPrintable(directory));
        return false;
    }
    bool allRegistered = true;
    for (const QFileInfo& file : files) {
        const QRawFont raw(file.filePath(), 12);
        if (QFontDatabase::addApplicationFont(file.filePath()) < 0 || !raw.isValid()) {
            qWarning("Cannot register the font file %s", qPrintable(file.filePath()));
            allRegistered = false;
            continue;
        }
        registeredFaces().insert(file.completeBaseName(), {raw.familyName(), raw.styleName(),
                                                           QFontDatabase::weight(raw.familyName(), raw.styleName())});
    }
    return allRegistered;
}

QFont FontRegistry::font(const QString& postScriptName, qreal size) {
    const auto face = registeredFaces().constFind(postScriptName);
    QFont font;
    if (face == registeredFaces().cend()) {
        font.setFamily(postScriptName);
    } else {
        font.setFamily(face->family);
        font.setStyleName(face->style);
        font.setWeight(QFont::Weight(face->weight));
    }
    setSize(font, size);
    return font;
}

void FontRegistry::setSize(QFont& font, qreal size) {
    font.setPointSizeF(size * 72 / layoutDotsPerInch());
}

} // namespace tarnwell
