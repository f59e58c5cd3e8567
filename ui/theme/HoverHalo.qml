import QtQuick
import Tarnwell.Theme

// A brand-coloured band, 3 wide, that fades in around the parent item while the pointer is over it, concentric with
// the item's corners of `cornerRadius`. It fills the parent and lets clicks through; the pointing-hand cursor shows
// while hovered.
Item {
    id: halo

    property real cornerRadius
    readonly property bool isHovered: cursor.hovered
    readonly property real bandWidth: 3

    anchors.fill: parent
    z: 1

    Rectangle {
        objectName: "band"
        anchors.fill: parent
        anchors.margins: -halo.bandWidth
        radius: halo.cornerRadius + halo.bandWidth
        color: "transparent"
        border.width: halo.bandWidth
        border.color: Color.withOpacity(Color.brandTeal, 0.35)
        opacity: halo.isHovered ? 1 : 0

        Behavior on opacity {
            EaseInOut {
                duration: 260
            }
        }
    }
    PointingHandCursor {
        id: cursor
    }
}
