#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// Where the theme's compiled-in assets live: images by asset name, symbols by their system symbol name, and the
// palette file.
class AssetCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static QString imagePath(const QString& name);
    static QString symbolPath(const QString& systemName);
    static QString palettePath();

    Q_INVOKABLE static QUrl imageUrl(const QString& name);
};

} // namespace tarnwell
