import QtQuick
import Qt5Compat.GraphicalEffects
import Tarnwell.Theme

// The raised card look shared by the tiles, banners and cards: a rounded surface with a tight contact shadow and a
// soft ambient one. It goes behind the card's content and fills the card.
Item {
    id: card

    property real cornerRadius: Metrics.cardCornerRadius

    DropShadow {
        anchors.fill: surface
        source: surface
        transparentBorder: true
        color: Qt.rgba(0, 0, 0, 0.05)
        radius: 10
        samples: 21
        verticalOffset: 3
    }
    DropShadow {
        anchors.fill: surface
        source: surface
        transparentBorder: true
        color: Qt.rgba(0, 0, 0, 0.06)
        radius: 1
        samples: 3
        verticalOffset: 1
    }
    Rectangle {
        id: surface

        anchors.fill: parent
        radius: card.cornerRadius
        color: Color.surfaceColor
    }
}
