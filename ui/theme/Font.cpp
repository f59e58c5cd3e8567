/*
 * Turns a family and a weight into a face's PostScript name, then asks FontRegistry for that face
 * at a size in logical pixels.
 */
#include "ui/theme/Font.h"

#include "ui/theme/FontRegistry.h"

#include <QFontDatabase>

namespace tarnwell {

QString Font::poppinsFace(int weight) {
    // A weight with no case here falls to Regular: QFont::Light selects "Poppins-Regular".
    switch (weight) {
    case QFont::Medium:
        return QStringLiteral("Poppins-Medium");
    case QFont::DemiBold:
        return QStringLiteral("Poppins-SemiBold");
    case QFont::Bold:
        return QStringLiteral("Poppins-Bold");
    case QFont::ExtraBold:
        return QStringLiteral("Poppins-ExtraBold");
    default:
        return QStringLiteral("Poppins-Regular");
    }
}

// Inter has a Light case but no Bold or ExtraBold one, so QFont::Bold selects "Inter-Regular".
QString Font::interFace(int weight) {
    switch (weight) {
    case QFont::Light:
        return QStringLiteral("Inter-Light");
    case QFont::Medium:
        return QStringLiteral("Inter-Medium");
    case QFont::DemiBold:
        return QStringLiteral("Inter-SemiBold");
    default:
        return QStringLiteral("Inter-Regular");
    }
}

QFont Font::poppins(qreal size, int weight) {
    return FontRegistry::font(poppinsFace(weight), size);
}

QFont Font::inter(qreal size, int weight) {
    return FontRegistry::font(interFace(weight), size);
}

QFont Font::system(qreal size) {
    // The system font keeps its family, but its size is replaced through FontRegistry so it
    // matches the theme faces in logical pixels.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    FontRegistry::setSize(font, size);
    return font;
}

} // namespace tarnwell
