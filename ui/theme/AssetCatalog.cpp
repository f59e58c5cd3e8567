/*
 * Maps asset names to the Qt resource paths of the theme's images, icons and palette, all under
 * ":/tarnwell".
 */
#include "ui/theme/AssetCatalog.h"

namespace tarnwell {

QString AssetCatalog::imagePath(const QString& name) {
    return QStringLiteral(":/tarnwell/images/%1.svg").arg(name);
}

QString AssetCatalog::symbolPath(const QString& systemName) {
    return QStringLiteral(":/tarnwell/icons/%1.svg").arg(systemName);
}

QString AssetCatalog::palettePath() {
    return QStringLiteral(":/tarnwell/palette.json");
}

// Prefixing the scheme turns ":/tarnwell/images/x.svg" into "qrc:/tarnwell/images/x.svg", a URL
// that QML can load.
QUrl AssetCatalog::imageUrl(const QString& name) {
    return QUrl(QStringLiteral("qrc") + imagePath(name));
}

} // namespace tarnwell
