#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// The soft shadow of a rounded rectangle the size of the item: the shape blurred by `blurRadius` (a Gaussian of
// deviation (blurRadius + 1) / 3.3333, spreading blurRadius beyond the shape), moved down by `verticalOffset`, in
// `color`. It is drawn from a small pre-blurred image whose middle is stretched to the item's size, so it needs no
// shader, works with every scene graph backend, and costs the same for a large card as for a small one.
class SoftShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(int blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal verticalOffset READ verticalOffset WRITE setVerticalOffset NOTIFY shapeChanged)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    // The whole shadow of a rounded rectangle of `size` (device pixels), premultiplied: the rectangle lies
    // `blurRadius` pixels in from each edge of the image.
    static QImage render(QSizeF size, qreal cornerRadius, int blurRadius, const QColor& color);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    int blurRadius() const { return blurRadius_; }
    void setBlurRadius(int radius);
    qreal verticalOffset() const { return verticalOffset_; }
    void setVerticalOffset(qreal offset);

signals:
    void shapeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QColor color_ = Qt::black;
    qreal cornerRadius_ = 0;
    int blurRadius_ = 0;
    qreal verticalOffset_ = 0;
};

} // namespace tarnwell
