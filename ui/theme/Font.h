#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// The theme's two font families, and the desktop's own font. A weight only selects a face of the family (a weight the
// family has no face for selects its regular face); no synthetic weight is applied on top of the face. Weights are
// QFont::Weight values, the heavy weight being QFont::ExtraBold. QML knows it as ThemeFont, since QtQuick's Font, which
// holds the weights, would hide a second Font.
class Font : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ThemeFont)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The PostScript name of the face that the weight selects.
    Q_INVOKABLE static QString poppinsFace(int weight);
    Q_INVOKABLE static QString interFace(int weight);

    // The face that the weight selects, at a size in logical pixels.
    Q_INVOKABLE static QFont poppins(qreal size, int weight);
    Q_INVOKABLE static QFont inter(qreal size, int weight);
    // The desktop's general font (the platform theme's), at a size in logical pixels: for text the user types.
    Q_INVOKABLE static QFont system(qreal size);
};

} // namespace tarnwell
