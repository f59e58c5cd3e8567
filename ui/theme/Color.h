#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// The theme palette: every colour the interface draws with, looked up by its asset name in the palette file, which is
// read once, on first use, and shared.
class Color : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor bannerGradientStart MEMBER bannerGradientStart CONSTANT)
    Q_PROPERTY(QColor bannerGradientEnd MEMBER bannerGradientEnd CONSTANT)
    Q_PROPERTY(QColor bannerInk MEMBER bannerInk CONSTANT)
    Q_PROPERTY(QColor bannerLabel MEMBER bannerLabel CONSTANT)
    Q_PROPERTY(QColor bannerChip MEMBER bannerChip CONSTANT)
    Q_PROPERTY(QColor bannerSpeck MEMBER bannerSpeck CONSTANT)
    Q_PROPERTY(QColor brandTeal MEMBER brandTeal CONSTANT)
    Q_PROPERTY(QColor statusGreen MEMBER statusGreen CONSTANT)
    Q_PROPERTY(QColor surfaceColor MEMBER surfaceColor CONSTANT)
    Q_PROPERTY(QColor titleInk MEMBER titleInk CONSTANT)
    Q_PROPERTY(QColor actionFill MEMBER actionFill CONSTANT)
    Q_PROPERTY(QColor themeAccent MEMBER themeAccent CONSTANT)
    Q_PROPERTY(QColor actionFillDisabled MEMBER actionFillDisabled CONSTANT)
    Q_PROPERTY(QColor linkColor MEMBER linkColor CONSTANT)
    Q_PROPERTY(QColor subtitleGray MEMBER subtitleGray CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor fieldBackground MEMBER fieldBackground CONSTANT)
    Q_PROPERTY(QColor errorRed MEMBER errorRed CONSTANT)
    Q_PROPERTY(QColor backgroundWarm MEMBER backgroundWarm CONSTANT)
    Q_PROPERTY(QColor metricLabel MEMBER metricLabel CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)

public:
    using QObject::QObject;

    // The palette's colour for the asset name; an invalid colour when the palette has no such entry.
    Q_INVOKABLE static QColor named(const QString& assetName);
    // The colour with its alpha multiplied by the opacity.
    Q_INVOKABLE static QColor withOpacity(QColor color, qreal opacity);

    QColor bannerGradientStart = named(QStringLiteral("BannerGradientStart"));
    QColor bannerGradientEnd = named(QStringLiteral("BannerGradientEnd"));
    QColor bannerInk = named(QStringLiteral("BannerInk"));
    QColor bannerLabel = named(QStringLiteral("BannerLabel"));
    QColor bannerChip = named(QStringLiteral("BannerChip"));
    QColor bannerSpeck = named(QStringLiteral("BannerSpeck"));
    QColor brandTeal = named(QStringLiteral("BrandTeal"));
    QColor statusGreen = named(QStringLiteral("StatusGreen"));
    QColor surfaceColor = named(QStringLiteral("SurfaceColor"));
    QColor titleInk = named(QStringLiteral("TitleInk"));
    QColor actionFill = named(QStringLiteral("ActionFill"));
    QColor themeAccent = named(QStringLiteral("AccentColor"));
    QColor actionFillDisabled = named(QStringLiteral("ActionFillDisabled"));
    QColor linkColor = named(QStringLiteral("LinkColor"));
    QColor subtitleGray = named(QStringLiteral("SubtitleGray"));
    QColor textSecondary = named(QStringLiteral("TextSecondary"));
    QColor fieldBackground = named(QStringLiteral("FieldBackground"));
    QColor errorRed = named(QStringLiteral("ErrorRed"));
    QColor backgroundWarm = named(QStringLiteral("BackgroundWarm"));
    QColor metricLabel = named(QStringLiteral("MetricLabel"));
    // The platform's primary label colour for the light appearance the palette is made for (black at 85 %): a label
    // that followed a dark desktop theme would turn light on the palette's light surfaces.
    QColor primary = QColor(0, 0, 0, 217);
};

} // namespace tarnwell
