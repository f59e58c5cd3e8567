#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// A system symbol drawn in one colour, as a symbol set in a font of the given size and weight would be: a square of
// side `size`, strokes heavier for the semibold and bold weights.
class SystemImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString systemName MEMBER systemName_ NOTIFY symbolChanged)
    Q_PROPERTY(int weight MEMBER weight_ NOTIFY symbolChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY colorChanged)
    Q_PROPERTY(qreal size MEMBER size_ NOTIFY sizeChanged)

public:
    explicit SystemImage(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

signals:
    void symbolChanged();
    void colorChanged();
    void sizeChanged();

private:
    void loadSymbol();
    // Paints at the window's device pixels, so the symbol stays sharp on a scaled screen.
    void updateTextureSize();

    QString systemName_;
    int weight_ = QFont::Normal;
    QColor color_ = Qt::black;
    qreal size_ = 13;
    QSvgRenderer renderer_;
};

} // namespace tarnwell
