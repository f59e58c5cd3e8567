/*
 * Loads a symbol's SVG from the asset catalog, swaps its regular stroke width for the one matching
 * `weight`, and paints it as a one-colour square centred in the item. A change of name or weight
 * reloads the SVG, a colour change only repaints, and a size change sets the implicit size. The
 * texture follows the item's size times the window's device pixel ratio and is recomputed on
 * geometry, scene and ratio changes. Painting draws the SVG into an image at device scale, then
 * fills its shape with the colour.
 */
#include "ui/theme/SystemImage.h"

#include "ui/theme/AssetCatalog.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>

namespace tarnwell {

namespace {

// The symbols are drawn with 2-unit strokes on a 24-unit grid, the regular weight.
QByteArray strokeWidthFor(int weight) {
    // QFont::Bold is 700 and DemiBold 600, so weight 650 gets 2.3 and any weight under 600 keeps
    // 2.
    if (weight >= QFont::Bold)
        return "stroke-width=\"2.6\"";
    if (weight >= QFont::DemiBold)
        return "stroke-width=\"2.3\"";
    return "stroke-width=\"2\"";
}

} // namespace

SystemImage::SystemImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(size_, size_);
    // Both systemName and weight notify through symbolChanged, so a change of either one reloads
    // and re-strokes the SVG.
    connect(this, &SystemImage::symbolChanged, this, &SystemImage::loadSymbol);
    connect(this, &SystemImage::colorChanged, this, [this] { update(); });
    connect(this, &SystemImage::sizeChanged, this, [this] { setImplicitSize(size_, size_); });
}

void SystemImage::loadSymbol() {
    QFile file(AssetCatalog::symbolPath(systemName_));
    // An unreadable file gives empty data, so the renderer is not valid and paint() draws nothing.
    QByteArray source = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // This rewrites only attributes spelled exactly as the regular width; at the normal weight it
    // replaces the text with itself.
    renderer_.load(source.replace(strokeWidthFor(QFont::Normal), strokeWidthFor(weight_)));
    update();
}

void SystemImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    updateTextureSize();
}

void SystemImage::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        updateTextureSize();
}

void SystemImage::updateTextureSize() {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    setTextureSize((size() * ratio).toSize());
}

void SystemImage::paint(QPainter* painter) {
    const qreal side = qMin(width(), height());
    if (!renderer_.isValid() || side <= 0)
        return;
    const QRectF bounds((width() - side) / 2, (height() - side) / 2, side, side);
    // Pixels per unit on the device: at a ratio of 2 with no painter scaling, a 13-unit side gives
    // a 26-pixel image.
    const qreal scale = painter->transform().m11() * painter->device()->devicePixelRatioF();
    // The symbol's shape, filled with the colour.
    QImage image((bounds.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        // With no bounds given, the renderer fills the whole image.
        renderer_.render(&imagePainter);
        // SourceIn keeps the colour only where the symbol left alpha, so the SVG's own colours
        // never show.
        imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        imagePainter.fillRect(image.rect(), color_);
    }
    // Drawing at this ratio brings the image back to `bounds` in item units.
    image.setDevicePixelRatio(scale);
    painter->drawImage(bounds.topLeft(), image);
}

} // namespace tarnwell
