import QtQuick
import QtQuick.Shapes
import Tarnwell.Theme

// A full-width banner: a flat part of `bannerHeight` over a wave of `waveDepth`, filled with the banner gradient and
// two faint specks that never show below the wave. Its children are placed on the flat part.
Item {
    id: banner

    property real bannerHeight
    property real waveDepth
    default property alias content: flatPart.data

    implicitHeight: bannerHeight + waveDepth
    clip: true

    WavyBannerShape {
        id: wave

        objectName: "wave"
        anchors.fill: parent

        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x2: wave.width
                GradientStop { position: 0; color: Color.bannerGradientStart }
                GradientStop { position: 1; color: Color.bannerGradientEnd }
            }
            PathSvg { path: wave.outline }
        }
        Speck {
            outline: wave.outline
            centerX: wave.width / 2 + 90
            centerY: wave.height / 2 - 30
            diameter: 100
            alpha: 0.07
        }
        Speck {
            outline: wave.outline
            centerX: wave.width / 2 - 100
            centerY: wave.height / 2 + 20
            diameter: 70
            alpha: 0.04
        }
    }

    Item {
        id: flatPart

        width: banner.width
        height: banner.bannerHeight
    }

    // A circle of the speck colour cut to the wave: the outline filled with a radial gradient that ends at the
    // circle's edge.
    component Speck: ShapePath {
        id: speck

        property string outline
        property real centerX
        property real centerY
        property real diameter
        property real alpha

        readonly property color tint: Color.withOpacity(Color.bannerSpeck, alpha)

        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: speck.centerX
            centerY: speck.centerY
            focalX: speck.centerX
            focalY: speck.centerY
            centerRadius: speck.diameter / 2
            GradientStop { position: 0; color: speck.tint }
            // One unit of soft edge, as antialiasing would give it.
            GradientStop { position: 1 - 2 / speck.diameter; color: speck.tint }
            GradientStop { position: 1; color: "transparent" }
        }
        PathSvg { path: speck.outline }
    }
}
