#include "ui/theme/SoftShadow.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGNinePatchNode>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tarnwell {

namespace {

// The weights of a Gaussian of the given reach, summing to 1; the deviation is the one a blur of that radius has in
// Qt's graphical effects, so a shadow looks as it did with them.
std::vector<float> gaussianWeights(int radius) {
    const double deviation = (radius + 1) / 3.3333;
    std::vector<float> weights(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int offset = -radius; offset <= radius; ++offset) {
        const double weight = std::exp(-double(offset * offset) / (2 * deviation * deviation));
        weights[std::size_t(offset + radius)] = float(weight);
        sum += weight;
    }
    for (float& weight : weights)
        weight = float(weight / sum);
    return weights;
}

// One pass of the separable blur along rows (step 1) or columns (step = width) of a coverage plane.
std::vector<float> blurred(const std::vector<float>& plane, int width, int height, bool alongRows,
                           const std::vector<float>& weights) {
    const int radius = int(weights.size() / 2);
    const int length = alongRows ? width : height;
    std::vector<float> result(plane.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int position = alongRows ? x : y;
            float sum = 0;
            for (int offset = std::max(-radius, -position); offset <= std::min(radius, length - 1 - position);
                 ++offset) {
                const int index = alongRows ? y * width + x + offset : (y + offset) * width + x;
                sum += plane[std::size_t(index)] * weights[std::size_t(offset + radius)];
            }
            result[std::size_t(y * width + x)] = sum;
        }
    return result;
}

// What the shadow's image is drawn from: a node draws its image again only when one of them changed.
struct ImageKey {
    QSizeF rectangle;
    qreal cornerRadius;
    int blurRadius;
    QColor color;
    qreal devicePixelRatio;

    bool operator==(const ImageKey&) const = default;
};

// The nine-patch node, with what its image was drawn from. (A nine-patch node owns its texture, and deletes it when
// given another.)
class ShadowNode : public QSGNode {
public:
    explicit ShadowNode(QSGNinePatchNode* patch) : patch_(patch) { appendChildNode(patch); }

    QSGNinePatchNode& patch() { return *patch_; }
    void setImage(const ImageKey& key, QQuickWindow& window) {
        if (key == key_)
            return;
        const QImage image = SoftShadow::render(key.rectangle * key.devicePixelRatio,
                                                key.cornerRadius * key.devicePixelRatio,
                                                int(std::lround(key.blurRadius * key.devicePixelRatio)), key.color);
        patch_->setTexture(window.createTextureFromImage(image));
        key_ = key;
    }

private:
    QSGNinePatchNode* patch_; // a child: deleted with this node
    std::optional<ImageKey> key_;
};

// Along one side: the extent of the rectangle that the image is drawn for, and the padding at each end that is drawn
// as it is; what lies between is one line of pixels, stretched. A side too short to hold both rounded corners and
// their blur is drawn whole, unstretched.
struct Span {
    qreal rectangle;
    qreal padding;
};

Span spanFor(qreal length, qreal cornerRadius, int blurRadius) {
    // Beyond cornerRadius + 2 * blurRadius from the outer edge the blurred shape no longer varies along this side.
    const qreal padding = cornerRadius + 2 * blurRadius;
    const qreal stretchable = 2 * padding + 1 - 2 * blurRadius;
    if (length < stretchable)
        return {length, 0};
    return {stretchable, padding};
}

} // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

QImage SoftShadow::render(QSizeF size, qreal cornerRadius, int blurRadius, const QColor& color) {
    const int width = int(std::ceil(size.width())) + 2 * blurRadius;
    const int height = int(std::ceil(size.height())) + 2 * blurRadius;
    QImage shape(width, height, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(QPointF(blurRadius, blurRadius), size), cornerRadius, cornerRadius);
    }
    std::vector<float> coverage(std::size_t(width * height));
    for (int y = 0; y < height; ++y) {
        const uchar* line = shape.constScanLine(y);
        for (int x = 0; x < width; ++x)
            coverage[std::size_t(y * width + x)] = float(line[x]) / 255.0f;
    }
    if (blurRadius > 0) {
        const std::vector<float> weights = gaussianWeights(blurRadius);
        coverage = blurred(blurred(coverage, width, height, true, weights), width, height, false, weights);
    }

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float alpha = float(color.alphaF()) * coverage[std::size_t(y * width + x)];
            const auto channel = [alpha](float value) { return int(std::lround(value * alpha * 255.0f)); };
            line[x] = qRgba(channel(float(color.redF())), channel(float(color.greenF())), channel(float(color.blueF())),
                            channel(1.0f));
        }
    }
    return image;
}

void SoftShadow::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    emit shapeChanged();
    update();
}

void SoftShadow::setCornerRadius(qreal radius) {
    if (qFuzzyCompare(radius, cornerRadius_))
        return;
    cornerRadius_ = radius;
    emit shapeChanged();
    update();
}

void SoftShadow::setBlurRadius(int radius) {
    radius = std::max(radius, 0);
    if (radius == blurRadius_)
        return;
    blurRadius_ = radius;
    emit shapeChanged();
    update();
}

void SoftShadow::setVerticalOffset(qreal offset) {
    if (qFuzzyCompare(offset, verticalOffset_))
        return;
    verticalOffset_ = offset;
    emit shapeChanged();
    update();
}

void SoftShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* SoftShadow::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    auto* node = static_cast<ShadowNode*>(oldNode);
    if (width() <= 0 || height() <= 0 || color_.alpha() == 0) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new ShadowNode(window()->createNinePatchNode());
    const Span across = spanFor(width(), cornerRadius_, blurRadius_);
    const Span down = spanFor(height(), cornerRadius_, blurRadius_);
    const qreal ratio = window()->effectiveDevicePixelRatio();
    node->setImage({QSizeF(across.rectangle, down.rectangle), cornerRadius_, blurRadius_, color_, ratio}, *window());
    QSGNinePatchNode& patch = node->patch();
    patch.setBounds(QRectF(-blurRadius_, verticalOffset_ - blurRadius_, width() + 2 * blurRadius_,
                           height() + 2 * blurRadius_));
    patch.setDevicePixelRatio(ratio);
    patch.setPadding(across.padding, down.padding, across.padding, down.padding);
    patch.update();
    return node;
}

} // namespace tarnwell
