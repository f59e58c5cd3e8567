/*
 * Reads the palette file once into a table from name to colour, and serves colour lookups and
 * opacity changes from it.
 */
#include "ui/theme/Color.h"

#include "ui/theme/AssetCatalog.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarnwell {

namespace {

QHash<QString, QColor> readPalette() {
    QFile file(AssetCatalog::palettePath());
    // When the file cannot be opened, the palette is empty and every lookup returns an invalid
    // colour.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QColor> palette;
    const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        palette.insert(entry.key(), QColor::fromString(entry.value().toString()));
    return palette;
}

} // namespace

QColor Color::named(const QString& assetName) {
    // This function-local static reads the file on the first call only.
    static const QHash<QString, QColor> palette = readPalette();
    return palette.value(assetName);
}

QColor Color::withOpacity(QColor color, qreal opacity) {
    // The opacity multiplies the alpha rather than replacing it: alpha 0.5 at opacity 0.5 ends at
    // 0.25.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace tarnwell
