import QtQuick
import Tarnwell.Theme

// The raised card look shared by the tiles, banners and cards: a rounded surface with a tight contact shadow and a
// soft ambient one. It goes behind the card's content and fills the card.
Item {
    id: card

    property real cornerRadius: Metrics.cardCornerRadius

    SoftShadow {
        anchors.fill: surface
        cornerRadius: card.cornerRadius
        color: Qt.rgba(0, 0, 0, 0.05)
        blurRadius: 10
        verticalOffset: 3
    }
    SoftShadow {
        anchors.fill: surface
        cornerRadius: card.cornerRadius
        color: Qt.rgba(0, 0, 0, 0.06)
        blurRadius: 1
        verticalOffset: 1
    }
    Rectangle {
        id: surface

        anchors.fill: parent
        radius: card.cornerRadius
        color: Color.surfaceColor
    }
}
