import QtQuick
import QtQuick.Layouts
import Tarnwell.Theme

// A card of the settings page: the raised card surface around a column of its children, padded 12 on every side.
Item {
    id: card

    default property alias content: column.data
    readonly property real padding: 12

    implicitHeight: column.implicitHeight + 2 * card.padding

    CardSurface {
        anchors.fill: parent
        cornerRadius: 12
    }
    ColumnLayout {
        id: column

        objectName: "column"
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: 10
    }
}
