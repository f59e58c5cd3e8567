import QtQuick
import QtQuick.Shapes
import Tarnwell.Theme

// The banner outline over the whole item: a flat top, straight sides down to the wave, and one quadratic curve
// across the bottom whose lowest point, at the middle, lies half the wave depth above the item's bottom edge. Its
// ShapePaths fill `outline`.
Shape {
    id: shape

    readonly property string outline: path(Qt.rect(0, 0, width, height))

    // The outline for a rectangle at the origin, as SVG path data.
    function path(rect) {
        const edge = rect.height - Metrics.waveDepth;
        return `M 0 0 L ${rect.width} 0 L ${rect.width} ${edge} Q ${rect.width / 2} ${rect.height} 0 ${edge} Z`;
    }

    containsMode: Shape.FillContains
}
