/*
 * Maps a severity to its banner tint and symbol: Info gets teal and an info circle, every other
 * value red and a warning triangle.
 */
#include "ui/theme/WarningBannerSeverity.h"

#include "ui/theme/Color.h"

namespace tarnwell {

QColor WarningBannerSeverity::tint(Value severity) {
    return Color::named(severity == Info ? QStringLiteral("BrandTeal") : QStringLiteral("ErrorRed"));
}

QString WarningBannerSeverity::iconName(Value severity) {
    return severity == Info ? QStringLiteral("info.circle.fill") : QStringLiteral("exclamationmark.triangle.fill");
}

} // namespace tarnwell
